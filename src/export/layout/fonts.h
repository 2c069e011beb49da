// The faces of the exported layouts, read once per process from the embedded font files.
#pragma once

#include <cairo.h>
#include <hb.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tansel::exports::layout {

struct FaceInfo {
  std::string family;  // the typographic family name where the file has one
  int weight = 400;
  bool italic = false;
};

// One face: HarfBuzz shapes with it and Cairo draws it, both over the program's own bytes.
class Face {
 public:
  Face(FaceInfo info, hb_font_t* hb_font, cairo_font_face_t* cairo_face, unsigned units_per_em);
  ~Face();
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  const FaceInfo& info() const { return info_; }
  // Immutable, scaled to font units, so several threads may shape with it at once.
  hb_font_t* hb_font() const { return hb_font_; }
  cairo_font_face_t* cairo_face() const { return cairo_face_; }
  unsigned units_per_em() const { return units_per_em_; }
  bool covers(char32_t code_point) const;
  // The glyph of a code point, 0 (notdef) when the face has none.
  unsigned glyph(char32_t code_point) const;
  // The advance of a glyph at `size` points.
  double advance(unsigned glyph, double size) const;

 private:
  FaceInfo info_;
  hb_font_t* hb_font_;
  cairo_font_face_t* cairo_face_;
  unsigned units_per_em_;
};

// The font book: every face in the order of the embedded files. A variable file gives one face
// per weight the layouts use (400 and 700), each at the file's named instance, because the PDF
// writer embeds a variable face correctly only at a named instance.
class FontBook {
 public:
  // Built on the first call; a second thread that asks meanwhile waits for the same instance.
  static const FontBook& shared();

  std::size_t size() const { return faces_.size(); }
  // None at or past the end.
  const Face* face(std::size_t index) const;
  // The face of `family` (compared without regard to ASCII case) nearest to the slant and then
  // to the weight asked for; none when no face has the family.
  const Face* select(std::string_view family, bool bold, bool italic) const;

 private:
  FontBook();
  std::vector<std::unique_ptr<Face>> faces_;
};

}  // namespace tansel::exports::layout
