# Sets an MSI's package code (the revision number, a "{GUID}" of the same length) to CODE and its
# creation and last-save times to EPOCH, in place: STREAM is the MSI's summary information stream
# as msiinfo extracts it. The stream lies in the MSI in 64-byte pieces, each contiguous there,
# so each piece that changes is found, exactly once, and replaced.
# Usage: perl msi_summary.pl MSI STREAM CODE EPOCH
use strict;
use warnings;

my ($msi, $file, $code, $epoch) = @ARGV;
sub slurp {
  open(my $in, '<:raw', $_[0]) or die "$_[0]: $!\n";
  local $/;
  return scalar <$in>;
}
my $old = slurp($file);
my $stream = $old;

# A property set: its one section's offset at 44; there, the size, the count, and for each
# property its id and the offset of its value (type, then the value) within the section.
my $section = unpack('V', substr($stream, 44, 4));
my $count = unpack('V', substr($stream, $section + 4, 4));
my %done;
# Windows' times count tenths of microseconds from 1601, in two 32-bit halves.
my $ticks = ($epoch + 11644473600) * 10000000;
my $time = pack('VV', $ticks % 2**32, int($ticks / 2**32));
for my $i (0 .. $count - 1) {
  my ($id, $offset) = unpack('VV', substr($stream, $section + 8 + 8 * $i, 8));
  my $at = $section + $offset;
  my $type = unpack('V', substr($stream, $at, 4));
  if ($id == 9) {  # The revision number: a string of its length with its NUL.
    die "$file: the package code is not a string of the length of $code\n"
      unless $type == 30 && unpack('V', substr($stream, $at + 4, 4)) == length($code) + 1;
    substr($stream, $at + 8, length($code)) = $code;
    $done{$id} = 1;
  } elsif ($id == 12 || $id == 13) {  # Created, last saved: FILETIMEs.
    die "$file: property $id is not a time\n" unless $type == 64;
    substr($stream, $at + 4, 8) = $time;
    $done{$id} = 1;
  }
}
die "$file: no package code or times to set\n" unless keys(%done) == 3;

my $bytes = slurp($msi);
for (my $at = 0; $at < length($old); $at += 64) {
  my ($from, $to) = (substr($old, $at, 64), substr($stream, $at, 64));
  next if $from eq $to;
  my $found = index($bytes, $from);
  die "$msi: the summary's bytes at $at are not there exactly once\n"
    if $found < 0 || index($bytes, $from, $found + 1) >= 0;
  substr($bytes, $found, length($to)) = $to;
}
open(my $out, '>:raw', $msi) or die "$msi: $!\n";
print $out $bytes;
close($out) or die "$msi: $!\n";
