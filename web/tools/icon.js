// Draws Quorbel's icon (a light "Q" over a console-dark rounded square) and writes it as PNG
// files for the page and as a Windows .ico: node tools/icon.js SITE_DIR ICO_PATH. The output
// depends on nothing but this file, so the committed icons can be made again byte for byte.
import { writeFileSync } from 'node:fs';
import { deflateSync } from 'node:zlib';

const background = [0x1e, 0x1e, 0x1e];
const foreground = [0xe8, 0xe8, 0xe8];
const accent = [0x5f, 0xd3, 0x5f];

// Coverage of one point in the unit square: 0 outside the icon, else which colour it is.
function shade(x, y) {
  const r = 0.18;
  const cx = Math.min(Math.max(x, r), 1 - r);
  const cy = Math.min(Math.max(y, r), 1 - r);
  if ((x - cx) ** 2 + (y - cy) ** 2 > r * r) return null;
  const d = Math.hypot(x - 0.46, y - 0.46);
  if (d >= 0.2 && d <= 0.3) return foreground;
  const t = (x - 0.5) - (y - 0.5);
  if (Math.abs(t) <= 0.05 && x >= 0.56 && x <= 0.8 && y >= 0.56 && y <= 0.8) return foreground;
  if (x >= 0.66 && x <= 0.8 && y >= 0.28 && y <= 0.46) return accent;
  return background;
}

function pixels(size) {
  const n = 4;
  const rgba = Buffer.alloc(size * size * 4);
  for (let py = 0; py < size; py++) {
    for (let px = 0; px < size; px++) {
      const sum = [0, 0, 0, 0];
      for (let sy = 0; sy < n; sy++) {
        for (let sx = 0; sx < n; sx++) {
          const c = shade((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size);
          if (c) { sum[0] += c[0]; sum[1] += c[1]; sum[2] += c[2]; sum[3] += 1; }
        }
      }
      const o = (py * size + px) * 4;
      if (sum[3]) for (let i = 0; i < 3; i++) rgba[o + i] = Math.round(sum[i] / sum[3]);
      rgba[o + 3] = Math.round((255 * sum[3]) / (n * n));
    }
  }
  return rgba;
}

const crcTable = Array.from({ length: 256 }, (_, k) => {
  let c = k;
  for (let i = 0; i < 8; i++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

export function png(size) {
  const rgba = pixels(size);
  const rows = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; y++) rgba.copy(rows, y * (size * 4 + 1) + 1, y * size * 4, (y + 1) * size * 4);
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(size, 0);
  ihdr.writeUInt32BE(size, 4);
  ihdr.set([8, 6, 0, 0, 0], 8);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr), chunk('IDAT', deflateSync(rows, { level: 9 })), chunk('IEND', Buffer.alloc(0)),
  ]);
}

// An .ico whose images are PNGs, as Windows Vista and later read them.
export function ico(sizes) {
  const images = sizes.map(png);
  const head = Buffer.alloc(6 + 16 * sizes.length);
  head.writeUInt16LE(1, 2);
  head.writeUInt16LE(sizes.length, 4);
  let offset = head.length;
  sizes.forEach((size, i) => {
    const e = 6 + 16 * i;
    head[e] = size % 256;
    head[e + 1] = size % 256;
    head.writeUInt16LE(1, e + 4);
    head.writeUInt16LE(32, e + 6);
    head.writeUInt32LE(images[i].length, e + 8);
    head.writeUInt32LE(offset, e + 12);
    offset += images[i].length;
  });
  return Buffer.concat([head, ...images]);
}

if (process.argv.length === 4) {
  const [site, icoPath] = process.argv.slice(2);
  for (const size of [192, 512]) writeFileSync(`${site}/icon-${size}.png`, png(size));
  writeFileSync(icoPath, ico([16, 24, 32, 48, 256]));
}
