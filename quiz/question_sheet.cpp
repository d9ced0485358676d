// question_sheet FORMAT VERSION OUTPUT: writes the teachers' sheet of the quiz's
// questions, keys and scoring, as plain text (FORMAT "text", CR LF lines) or as a
// printable HTML page (FORMAT "html"), from the question bank the quiz asks from.
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <ios>
#include <ostream>
#include <string>
#include <string_view>

#include "quiz/percentage.h"
#include "quiz/question_bank.h"

namespace quorbel::quiz {
namespace {

constexpr std::string_view kTopic =
    "The questions are on introductory programming, in Pascal: randomize, chr and ord, pred, "
    "concat and insert, repeat ... until, uses crt.";
constexpr std::string_view kVerbatim =
    "Each question is shown here line for line as the quiz shows it, spelling included.";
// These rules are plain text, not derived from QUESTIONCOUNT, MAXSCORE or Percentage, so a change
// to any of those has to be made here too. The sample screen agrees with them now: 27 of 30 is 90
// percent.
constexpr std::string_view kScoring[] = {
    "The quiz asks the ten questions in this order and asks each one again until the right "
    "letter is typed.",
    "A right first answer earns 3 points, a right second answer 2, a right third answer 1, "
    "and a later one 0.",
    "An answer is one capital letter: \"a\", \" A\" or the text of the choice counts as wrong.",
    "The last screen shows the points out of 30 and the percentage, as \"27 out of 30 : %90\".",
};
constexpr std::string_view kKeepAway =
    "For teachers: keep this sheet from the students. The quiz never shows which letter was "
    "right.";
// Seven cells padded to 10 characters and a last one of at most 8, such as "23 = 77%", make 78,
// just kTextWidth.
constexpr int kPointsPerRow = 8;
// The printed sheet's table, which has room for twice as many.
constexpr int kHtmlPointsPerRow = 16;
// Counted without the CR LF.
constexpr std::size_t kTextWidth = 78;

std::string Title(std::string_view version) {
  return "Quorbel " + std::string(version) + ": the ten questions and their keys";
}

// The percentage the last screen shows for `points`, as a teacher reads it.
std::string PercentText(int points) {
  // For 20 points, 20 / 30 * 100 is 66.67, which Percentage rounds, giving "20 = 67%".
  return std::to_string(points) + " = " + std::to_string(Percentage(points)) + "%";
}

// `text` in lines of at most kTextWidth where it can be, each ended by CR LF, broken
// at blanks outside double quotes, so that a quoted answer or screen stays whole.
void WriteWrapped(std::ostream& out, std::string_view text) {
  // Each pass writes one line and cuts it off the front; what is left once it fits goes out after
  // the loop.
  while (text.size() > kTextWidth) {
    std::size_t end = std::string_view::npos;
    bool quoted = false;
    // Index 78 is still looked at, because a blank there leaves a line of exactly 78 characters.
    // The scan goes further only while it has found no place to break, and then takes the first
    // one, so that line comes out longer than the width.
    for (std::size_t i = 0; i < text.size() && (i <= kTextWidth || end == std::string_view::npos);
         ++i) {
      // Starting each line unquoted is right because a break never falls inside quotes.
      if (text[i] == '"') quoted = !quoted;
      // The last blank that qualifies wins, which fills the line as far as it goes. A blank at
      // index 0 is passed over, as breaking there would write an empty line.
      if (text[i] == ' ' && !quoted && i > 0) end = i;
    }
    if (end == std::string_view::npos) break;
    out << text.substr(0, end) << "\r\n";
    // Drops the blank as well, so the next line does not start with it.
    text.remove_prefix(end + 1);
  }
  out << text << "\r\n";
}

// Only the sheet's own prose is wrapped. The question texts go through `line` unbroken, however
// long, because kVerbatim promises them line for line as the quiz shows them.
void WriteText(std::ostream& out, std::string_view version) {
  const auto line = [&out](std::string_view text) { out << text << "\r\n"; };
  const auto prose = [&out](std::string_view text) { WriteWrapped(out, text); };
  line(Title(version));
  prose(kKeepAway);
  line("");
  prose(kTopic);
  prose(kVerbatim);
  line("");
  line("Scoring");
  for (const std::string_view rule : kScoring) prose(rule);
  for (int n = 1; n <= QUESTIONCOUNT; ++n) {
    const QUESTION& question = QuestionByNumber(n);
    line("");
    line("Question " + std::to_string(n));
    line(question.MODULELABEL);
    line(question.PROMPT);
    for (const std::string_view choice : question.CHOICES) line(choice);
    line("Key: " + std::string(question.KEY));
  }
  line("");
  line("Points and percentage");
  // With 30 points and 8 to a row, the rows start at 0, 8, 16 and 24, and the last holds only the
  // seven cells from 24 to 30.
  for (int first = 0; first <= MAXSCORE; first += kPointsPerRow) {
    std::string row;
    for (int points = first; points < first + kPointsPerRow && points <= MAXSCORE; ++points) {
      std::string cell = PercentText(points);
      // Pads to a column of 10, so "3 = 10%" gets three blanks. The last cell of a row and the one
      // for MAXSCORE stay as they are, which keeps blanks off the line ends.
      if (points + 1 < first + kPointsPerRow && points < MAXSCORE) cell.resize(10, ' ');
      row += cell;
    }
    line(row);
  }
}

// Goes over the text once, character by character, so the ampersands it adds are not escaped
// again: "<" becomes "&lt;" and stays that. Single quotes pass unchanged, so the result does not
// suit an attribute value in single quotes.
std::string Escaped(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// Two pages of A4 or Letter when printed; no script, no file beside it.
constexpr std::string_view kStyle = R"(
:root { color: #111; background: #fff; font: 11pt/1.3 "DejaVu Sans", Arial, sans-serif; }
body { max-width: 46em; margin: 1.5em auto; padding: 0 1em; }
h1 { font-size: 1.35em; margin: 0 0 .2em; }
h2 { font-size: 1.05em; margin: 1em 0 .3em; }
p, ul { margin: .25em 0; }
.keep { font-weight: bold; }
ol.questions { list-style: none; padding: 0; margin: 0; }
ol.questions > li { break-inside: avoid; page-break-inside: avoid; margin: .7em 0 0; }
.label { font-weight: bold; }
.label .key { float: right; border: 1px solid #111; padding: 0 .4em; }
ul.choices { list-style: none; padding: 0 0 0 1.2em; display: grid;
             grid-template-columns: 1fr 1fr; column-gap: 1.5em; }
ul.choices .right { font-weight: bold; text-decoration: underline; }
table.points { border-collapse: collapse; margin-top: .3em; }
table.points td, table.points th { border: 1px solid #999; padding: .05em .35em;
                                   text-align: right; font-weight: normal; }
table.points th { text-align: left; }
@page { size: auto; margin: 14mm 16mm; }
@media print {
  :root { font-size: 10pt; }
  body { max-width: none; margin: 0; padding: 0; }
}
)";

// Every text from the constants, the question bank and the command line goes through Escaped;
// kStyle is written raw, so it must not contain a closing style tag.
void WriteHtml(std::ostream& out, std::string_view version) {
  const std::string title = Escaped(Title(version));
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      << "<title>" << title << "</title>\n<style>" << kStyle << "</style>\n</head>\n<body>\n"
      << "<h1>" << title << "</h1>\n"
      << "<p class=\"keep\">" << Escaped(kKeepAway) << "</p>\n"
      << "<p>" << Escaped(kTopic) << " " << Escaped(kVerbatim) << "</p>\n"
      << "<h2>Scoring</h2>\n<ul>\n";
  for (const std::string_view rule : kScoring) out << "<li>" << Escaped(rule) << "</li>\n";
  out << "</ul>\n<h2>The questions, in the order the quiz asks them</h2>\n"
      << "<ol class=\"questions\">\n";
  for (int n = 1; n <= QUESTIONCOUNT; ++n) {
    const QUESTION& question = QuestionByNumber(n);
    out << "<li id=\"q" << n << "\">\n<p class=\"label\">" << n << ". <span>"
        << Escaped(question.MODULELABEL)
        << "</span> <span class=\"key\">Key: " << Escaped(question.KEY) << "</span></p>\n<p>"
        << Escaped(question.PROMPT) << "</p>\n"
        << "<ul class=\"choices\">\n";
    for (const std::string_view choice : question.CHOICES) {
      // A choice begins with its letter, so KEY "B" matches "B: ..." and no other. This relies on
      // the bank's labels and keys keeping that form.
      const bool right = choice.substr(0, question.KEY.size()) == question.KEY;
      out << (right ? "<li class=\"right\">" : "<li>") << Escaped(choice) << "</li>\n";
    }
    out << "</ul>\n</li>\n";
  }
  out << "</ol>\n<h2>Points and percentage</h2>\n<table class=\"points\">\n";
  // Two blocks, 0 to 15 and 16 to 30. Both inner loops must run over the same range, or the
  // percentages would stand under the wrong points.
  for (int first = 0; first <= MAXSCORE; first += kHtmlPointsPerRow) {
    out << "<tr><th>points</th>";
    for (int points = first; points < first + kHtmlPointsPerRow && points <= MAXSCORE; ++points)
      out << "<td>" << points << "</td>";
    out << "</tr>\n<tr><th>%</th>";
    for (int points = first; points < first + kHtmlPointsPerRow && points <= MAXSCORE; ++points)
      out << "<td>" << Percentage(points) << "</td>";
    out << "</tr>\n";
  }
  out << "</table>\n</body>\n</html>\n";
}

}  // namespace
}  // namespace quorbel::quiz

// The sheet is written beside OUTPUT and renamed onto it once whole, so that a failed
// write leaves OUTPUT as it was and removes only the file it made.
int main(int argc, char** argv) {
  // With any other number of arguments the format is empty and fails the test below, so argv[2]
  // and argv[3] are read only when they exist.
  const std::string_view format = argc == 4 ? argv[1] : "";
  if (format != "text" && format != "html") {
    std::fputs("usage: question_sheet text|html VERSION OUTPUT\n", stderr);
    return 2;
  }
  const std::string output = argv[3];
  // In the same directory as OUTPUT, so the rename does not have to cross file systems.
  const std::string part = output + ".part";
  // Binary, so that the line ends reach the file as written; text mode on Windows would turn CR LF
  // into CR CR LF.
  std::ofstream out(part, std::ios::binary | std::ios::trunc);
  if (out) {
    if (format == "text") {
      quorbel::quiz::WriteText(out, argv[2]);
    } else {
      quorbel::quiz::WriteHtml(out, argv[2]);
    }
    // Closing flushes what is still buffered, and a failure there, as on a full disk, shows only
    // in the stream's state afterwards. So the test and the rename must come after it.
    out.close();
    if (out && std::rename(part.c_str(), output.c_str()) == 0) return 0;
    // Reached when a write, the close or the rename failed. If the file could not be opened,
    // nothing is removed.
    std::remove(part.c_str());
  }
  std::fprintf(stderr, "question_sheet: cannot write %s\n", output.c_str());
  return 1;
}
