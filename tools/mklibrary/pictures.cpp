// The library's pictures are drawn here rather than shipped: small GIF images made from a
// recipe in the sources ("@picture:<shape>:<rrggbb>:<width>x<height>"), the logo and the icon.
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "mklibrary/model.h"
#include "xbase/text.h"

namespace fs = std::filesystem;

namespace tessarine::mklibrary {

namespace {

// Paints small pictures as palette indexes and turns them into uncompressed GIF bytes. A shape is
// a list of calls on a Canvas where later calls cover earlier ones, so the order of the calls
// decides what is seen. gif() then writes the palette and the pixels, and draw_pictures puts those
// bytes into the row the recipe came from, which has to happen before the tables are written. The
// logo takes the same path but goes straight to a file, while the icon's pixels are computed one
// by one with their own alpha.
struct Rgb {
  unsigned char r = 0, g = 0, b = 0;
};

// An image of palette indexes; index 0 is the background (transparent in the logo).
struct Canvas {
  int w, h;
  std::vector<unsigned char> px;
  std::vector<Rgb> palette;
  Canvas(int width, int height, std::vector<Rgb> pal) : w(width), h(height), px(std::size_t(width) * height, 0), palette(std::move(pal)) {}
  // Points outside the image are dropped here, so rect and disc may be given coordinates that run
  // over the edge.
  void set(int x, int y, unsigned char c) {
    if (x >= 0 && y >= 0 && x < w && y < h) px[std::size_t(y) * w + x] = c;
  }
  // x1 and y1 are not painted: rect(0, 0, w, 2, c) fills rows 0 and 1. A rectangle whose end is
  // not beyond its start paints nothing.
  void rect(int x0, int y0, int x1, int y1, unsigned char c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) set(x, y, c);
  }
  void disc(double cx, double cy, double r, unsigned char c) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) set(x, y, c);
  }
};

void put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, std::uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// GIF89a with a 256-entry palette. The image data uses only literal codes of 9 bits with a
// clear code before the code table could grow past 9 bits: valid LZW, simply not compressed.
std::string gif(const Canvas& c, bool transparent) {
  std::string s = "GIF89a";
  put16(s, c.w);
  put16(s, c.h);
  // 0xF7 sets the table-present bit and, in its low three bits, 7, which means 2^(7+1) = 256
  // entries. The loop below therefore has to write all 256, with black after the end of the
  // palette.
  s += static_cast<char>(0xF7);  // global colour table of 256 entries
  s += '\0';
  s += '\0';
  for (int i = 0; i < 256; ++i) {
    Rgb p = i < static_cast<int>(c.palette.size()) ? c.palette[i] : Rgb{};
    s += static_cast<char>(p.r);
    s += static_cast<char>(p.g);
    s += static_cast<char>(p.b);
  }
  if (transparent) {
    s += "\x21\xF9\x04";
    s += '\x01';  // transparent colour given
    put16(s, 0);
    s += '\0';  // index 0
    s += '\0';
  }
  s += ',';
  put16(s, 0);
  put16(s, 0);
  put16(s, c.w);
  put16(s, c.h);
  s += '\0';
  s += '\x08';  // minimum code size
  std::string data;
  std::uint32_t acc = 0;
  int bits = 0;
  // Codes are packed lowest bit first. At most 7 bits wait from the call before, so 9 more make 16
  // at most and fit easily in acc.
  auto emit = [&](unsigned code) {
    acc |= code << bits;
    bits += 9;
    while (bits >= 8) {
      data += static_cast<char>(acc & 0xFF);
      acc >>= 8;
      bits -= 8;
    }
  };
  const unsigned kClear = 256, kEnd = 257;
  int since_clear = 0;
  emit(kClear);
  for (unsigned char p : c.px) {
    // A decoder adds one table entry for each code after the first. 250 codes add 249 entries,
    // from 258 up to 506, so the table stays below 512, where codes would become 10 bits wide.
    if (since_clear == 250) {
      emit(kClear);
      since_clear = 0;
    }
    emit(p);
    ++since_clear;
  }
  emit(kEnd);
  // The end code rarely finishes on a byte boundary; without this its last bits would be lost.
  if (bits > 0) data += static_cast<char>(acc & 0xFF);
  // Image data is stored in blocks with a one-byte length, so 600 bytes become blocks of 255, 255
  // and 90. The zero byte after the loop ends the list.
  for (std::size_t i = 0; i < data.size(); i += 255) {
    std::size_t n = std::min<std::size_t>(255, data.size() - i);
    s += static_cast<char>(n);
    s += data.substr(i, n);
  }
  s += '\0';
  s += ';';
  return s;
}

Rgb parse_colour(std::string_view hex) {
  if (hex.size() != 6) throw BuildError("a picture colour is written rrggbb: " + std::string(hex));
  auto byte = [&](int i) { return static_cast<unsigned char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)); };
  return {byte(0), byte(2), byte(4)};
}

// Goes from a (t = 0) to b (t = 1) in each channel: 50 towards 250 at 0.55 gives 50 + 200 * 0.55 =
// 160.
Rgb mix(Rgb a, Rgb b, double t) {
  auto m = [&](unsigned char x, unsigned char y) { return static_cast<unsigned char>(std::lround(x + (y - x) * t)); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

}  // namespace

std::string draw_picture(std::string_view spec) {
  // @picture:<shape>:<rrggbb>:<w>x<h>
  std::vector<std::string> parts;
  std::stringstream ss{std::string(spec)};
  for (std::string p; std::getline(ss, p, ':');) parts.push_back(p);
  if (parts.size() != 4 || parts[0] != "@picture") throw BuildError("not a picture recipe: " + std::string(spec));
  std::size_t x = parts[3].find('x');
  if (x == std::string::npos) throw BuildError("picture size is written <w>x<h>: " + std::string(spec));
  // The numbers on either side of the 'x' are read: "120x80" gives w = 120 and h = 80. Text that
  // does not start with a number makes std::stoi throw.
  int w = std::stoi(parts[3].substr(0, x)), h = std::stoi(parts[3].substr(x + 1));
  if (w < 8 || h < 8 || w > 400 || h > 400) throw BuildError("picture size out of range: " + std::string(spec));
  Rgb ink = parse_colour(parts[2]);
  Rgb paper{250, 246, 236};
  // The shapes below use these positions: 0 paper, 1 the recipe's colour, 2 a paler form of it, 3
  // a darker form, 4 gold.
  Canvas c(w, h, {paper, ink, mix(ink, paper, 0.55), mix(ink, Rgb{}, 0.4), Rgb{205, 170, 60}});
  const std::string& shape = parts[1];
  int m = std::min(w, h);
  c.rect(0, 0, w, h, 0);
  c.rect(0, 0, w, 2, 3), c.rect(0, h - 2, w, h, 3), c.rect(0, 0, 2, h, 3), c.rect(w - 2, 0, w, h, 3);
  if (shape == "cross") {
    int t = std::max(2, m / 8);
    // Taking t / 2 from one side and adding t - t / 2 on the other keeps the bar exactly t wide
    // when t is odd: t = 5 runs from -2 to +3.
    c.rect(w / 2 - t / 2, h / 8, w / 2 + t - t / 2, h - h / 8, 1);
    c.rect(w / 2 - m / 4, h / 3 - t / 2, w / 2 + m / 4, h / 3 + t - t / 2, 1);
  } else if (shape == "portrait") {
    c.disc(w / 2.0, h * 0.38, m * 0.2, 2);
    c.disc(w / 2.0, h * 0.34, m * 0.13, 1);
    c.rect(w / 2 - m / 4, h * 6 / 10, w / 2 + m / 4, h - 3, 1);
    c.disc(w / 2.0, h * 0.22, m * 0.16, 4);
    // The same disc as before, painted again because the gold one has just covered its upper part.
    c.disc(w / 2.0, h * 0.34, m * 0.13, 1);
  } else if (shape == "church") {
    c.rect(w / 4, h / 2, w * 3 / 4, h - 4, 1);
    for (int y = h / 4; y < h / 2; ++y) {
      // The roof widens row by row from nothing. With w = 120 and h = 80 it starts at y = 20 with
      // half = 0 and reaches 19 * 30 / 20 = 28 at y = 39.
      int half = (y - h / 4) * (w / 4) / std::max(1, h / 4);
      c.rect(w / 2 - half, y, w / 2 + half, y + 1, 3);
    }
    c.rect(w / 2 - 2, h / 10, w / 2 + 2, h / 4, 4);
    c.rect(w / 2 - m / 12, h * 7 / 10, w / 2 + m / 12, h - 4, 0);
  } else if (shape == "map") {
    for (int y = 0; y < h; ++y)
      for (int xx = 0; xx < w; ++xx) {
        double land = std::sin(xx * 0.11) + std::cos(y * 0.13) + std::sin((xx + y) * 0.05);
        if (land > 0.6) c.set(xx, y, 2);
        // Set after the land colour, so the grid lines stay visible across it.
        if (xx % 16 == 0 || y % 16 == 0) c.set(xx, y, 3);
      }
    c.disc(w * 0.6, h * 0.45, m * 0.05, 1);
  } else if (shape == "scroll") {
    c.rect(w / 6, h / 6, w * 5 / 6, h * 5 / 6, 2);
    for (int y = h / 6 + 4; y < h * 5 / 6 - 2; y += 5) c.rect(w / 6 + 4, y, w * 5 / 6 - 4, y + 1, 1);
  } else if (shape == "dove") {
    c.disc(w / 2.0, h / 2.0, m * 0.18, 1);
    for (int i = 0; i < m / 3; ++i) {
      c.rect(w / 2 - i - m / 6, h / 2 - i / 2 - 2, w / 2 - i - m / 6 + 2, h / 2 - i / 2, 1);
      c.rect(w / 2 + i + m / 6 - 2, h / 2 - i / 2 - 2, w / 2 + i + m / 6, h / 2 - i / 2, 1);
    }
    // Clears the inner part of both wings, leaving their outer ends, and then puts back the body
    // that the clearing removed.
    c.disc(w / 2.0, h / 2.0, m * 0.35, 0), c.disc(w / 2.0, h / 2.0, m * 0.18, 1);
  } else if (shape == "chalice") {
    c.disc(w / 2.0, h * 0.32, m * 0.22, 4);
    c.rect(0, 0, w, static_cast<int>(h * 0.32), 0);
    c.rect(w / 2 - 2, static_cast<int>(h * 0.5), w / 2 + 2, static_cast<int>(h * 0.8), 4);
    c.rect(w / 2 - m / 6, static_cast<int>(h * 0.8), w / 2 + m / 6, static_cast<int>(h * 0.86), 4);
    c.disc(w / 2.0, h * 0.2, m * 0.1, 2);
  } else {
    throw BuildError("unknown picture shape " + shape);
  }
  return gif(c, false);
}

void draw_pictures(Library& lib) {
  for (const auto& name : lib.names()) {
    TableData& t = lib.table(name);
    for (std::size_t f = 0; f < t.fields.size(); ++f) {
      // Every table is searched for picture fields, not just `images`. Values without the recipe
      // prefix stay as they are, and so would pictures already drawn, since they begin with
      // "GIF89a".
      if (t.fields[f].type != xbase::FieldType::General && t.fields[f].type != xbase::FieldType::Blob) continue;
      for (auto& row : t.rows)
        if (row[f].rfind("@picture:", 0) == 0) row[f] = draw_picture(row[f]);
    }
  }
}

void write_logo_and_icon(const fs::path& out) {
  // The logo: a wordless emblem, a cross in a ring beside four tesserae, on a transparent ground.
  {
    Rgb purple{100, 0, 115}, gold{205, 170, 60}, red{150, 30, 40}, blue{30, 60, 120};
    Canvas c(240, 64, {Rgb{255, 255, 255}, purple, gold, red, blue});
    c.disc(32, 32, 29, 1);
    // Painting the middle with index 0 makes the disc a ring 5 pixels wide, and the hole is
    // transparent like the rest of the ground.
    c.disc(32, 32, 24, 0);
    c.rect(29, 12, 35, 52, 2);
    c.rect(19, 22, 45, 28, 2);
    const unsigned char tiles[] = {1, 2, 3, 4, 2, 4, 1, 3};
    for (int i = 0; i < 8; ++i) {
      int x = 76 + i * 20;
      // Odd tiles sit 14 pixels lower, which gives two staggered rows. The last tile starts at 76
      // + 7 * 20 = 216 and ends at 232, inside the 240 pixels.
      c.rect(x, 18 + (i % 2) * 14, x + 16, 32 + (i % 2) * 14, tiles[i]);
    }
    std::ofstream(out / "tessarine_2_transparent.gif", std::ios::binary) << gif(c, true);
  }
  // The icon: one 32 x 32 image, 32 bits a pixel, stored bottom-up with its AND mask.
  {
    const int n = 32;
    std::string bmp;
    put32(bmp, 40);
    put32(bmp, n);
    // In an icon the height counts the colour rows and the mask rows together, so it is twice the
    // real height.
    put32(bmp, n * 2);
    put16(bmp, 1);
    put16(bmp, 32);
    put32(bmp, 0);
    // 32 * 32 * 4 = 4096 bytes of colour plus 32 * 4 = 128 of mask: one bit for each pixel makes 4
    // bytes a row.
    put32(bmp, n * n * 4 + n * 4);
    put32(bmp, 0), put32(bmp, 0), put32(bmp, 0), put32(bmp, 0);
    for (int y = n - 1; y >= 0; --y)
      for (int x = 0; x < n; ++x) {
        double d = std::hypot(x - 15.5, y - 15.5);
        bool cross = (x >= 14 && x <= 17 && y >= 5 && y <= 27) || (y >= 10 && y <= 13 && x >= 8 && x <= 23);
        unsigned char r = 0, g = 0, b = 0, a = 0;
        if (cross) r = 205, g = 170, b = 60, a = 255;
        else if (d <= 15) r = 100, g = 0, b = 115, a = 255;
        // The format wants blue, green, red, alpha. Pixels outside the disc and the cross keep
        // alpha 0 and are transparent.
        bmp += static_cast<char>(b);
        bmp += static_cast<char>(g);
        bmp += static_cast<char>(r);
        bmp += static_cast<char>(a);
      }
    bmp += std::string(n * 4, '\0');  // AND mask: the alpha channel decides
    std::string ico;
    put16(ico, 0);
    put16(ico, 1);
    put16(ico, 1);
    ico += static_cast<char>(n);
    ico += static_cast<char>(n);
    ico += '\0';
    ico += '\0';
    put16(ico, 1);
    put16(ico, 32);
    put32(ico, static_cast<std::uint32_t>(bmp.size()));
    // The image starts right after the 6-byte file header and the single 16-byte directory entry.
    put32(ico, 22);
    std::ofstream(out / "early.ico", std::ios::binary) << ico << bmp;
  }
}

}  // namespace tessarine::mklibrary
