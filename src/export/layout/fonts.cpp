/*
 * Opens the embedded font files with both FreeType and HarfBuzz and finds a face by index or by
 * family and style. The constructor of the shared book walks the files, picks the named instances
 * of variable faces and wraps what it opens in Face objects. Metrics come from the HarfBuzz font
 * and drawing from the Cairo face, so both must stand at the same instance. The font bytes are not
 * copied and must outlive the faces.
 */
#include "export/layout/fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <cairo-ft.h>
#include <hb-ot.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "export/layout/embedded.h"

namespace tansel::exports::layout {

namespace {

constexpr unsigned kWeightAxis = HB_TAG('w', 'g', 'h', 't');
// Cairo tells user data apart by the address of the key, so its content does not matter.
const cairo_user_data_key_t kFreeTypeFaceKey{};

void done_face(void* face) {
  FT_Done_Face(static_cast<FT_Face>(face));
}

std::string name_entry(hb_face_t* face, hb_ot_name_id_t id) {
  // The first call only measures, without the terminator; the second needs room for it. A name of
  // 8 bytes gets a buffer of 9 and is cut back to 8.
  unsigned length = hb_ot_name_get_utf8(face, id, HB_LANGUAGE_INVALID, nullptr, nullptr);
  if (length == 0) {
    return {};
  }
  std::string text(length + 1, '\0');
  unsigned size = length + 1;
  hb_ot_name_get_utf8(face, id, HB_LANGUAGE_INVALID, &size, text.data());
  text.resize(size);
  return text;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

// The named instances of a variable face at the weights the layouts use, as FreeType's
// 1-based instance numbers; none for a static face.
std::vector<std::pair<int, unsigned>> weight_instances(hb_face_t* face) {
  std::vector<std::pair<int, unsigned>> found;
  unsigned axis_count = hb_ot_var_get_axis_count(face);
  std::vector<hb_ot_var_axis_info_t> axes(axis_count);
  hb_ot_var_get_axis_infos(face, 0, &axis_count, axes.data());
  auto weight_axis = std::find_if(axes.begin(), axes.end(), [](const hb_ot_var_axis_info_t& a) {
    return a.tag == kWeightAxis;
  });
  if (weight_axis == axes.end()) {
    return found;
  }
  unsigned instances = hb_ot_var_get_named_instance_count(face);
  // At most one instance per weight, the first that matches: instances at 300, 400 and 700 give
  // (400, 2) and (700, 3).
  for (int wanted : {400, 700}) {
    for (unsigned i = 0; i < instances; ++i) {
      std::vector<float> coords(axes.size());
      unsigned count = static_cast<unsigned>(coords.size());
      hb_ot_var_named_instance_get_design_coords(face, i, &count, coords.data());
      if (static_cast<int>(coords[weight_axis - axes.begin()]) == wanted) {
        found.emplace_back(wanted, i + 1);
        break;
      }
    }
  }
  return found;
}

// A face over the file's bytes; `instance` is FreeType's named-instance number (0: none).
std::unique_ptr<Face> open_face(FT_Library library, std::span<const std::uint8_t> bytes,
                                hb_face_t* hb_face, unsigned instance,
                                std::optional<int> instance_weight) {
  FT_Face ft_face = nullptr;
  // FreeType reads the named instance from the bits above the lower 16, so instance 2 is passed as
  // 0x20000.
  if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()),
                         static_cast<FT_Long>(instance << 16), &ft_face) != 0) {
    return nullptr;
  }
  cairo_font_face_t* cairo_face = cairo_ft_font_face_create_for_ft_face(ft_face, 0);
  // Ties the FreeType face to the Cairo face, which calls done_face when its last reference goes.
  // If the tie fails, nothing else would free the FreeType face, hence the call by hand below.
  if (cairo_font_face_set_user_data(cairo_face, &kFreeTypeFaceKey, ft_face, done_face) !=
      CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(cairo_face);
    FT_Done_Face(ft_face);
    return nullptr;
  }
  hb_font_t* font = hb_font_create(hb_face);
  if (instance != 0) {
    // HarfBuzz counts named instances from 0, FreeType from 1.
    hb_font_set_var_named_instance(font, instance - 1);
  }
  unsigned upem = hb_face_get_upem(hb_face);
  // With the scale at units per em, advances come out in font units, as Face::advance expects.
  // Making the font immutable comes last because later changes would be ignored.
  hb_font_set_scale(font, static_cast<int>(upem), static_cast<int>(upem));
  hb_font_make_immutable(font);

  FaceInfo info;
  info.family = name_entry(hb_face, HB_OT_NAME_ID_TYPOGRAPHIC_FAMILY);
  if (info.family.empty()) {
    info.family = name_entry(hb_face, HB_OT_NAME_ID_FONT_FAMILY);
  }
  info.weight =
      instance_weight.value_or(static_cast<int>(hb_style_get_value(font, HB_STYLE_TAG_WEIGHT)));
  // Some web-font builds keep a regular weight class in their bold files: trust the style bits.
  if (!instance_weight && (ft_face->style_flags & FT_STYLE_FLAG_BOLD) != 0 && info.weight < 600) {
    info.weight = 700;
  }
  info.italic = hb_style_get_value(font, HB_STYLE_TAG_ITALIC) > 0.5f;
  return std::make_unique<Face>(std::move(info), font, cairo_face, upem);
}

}  // namespace

Face::Face(FaceInfo info, hb_font_t* hb_font, cairo_font_face_t* cairo_face, unsigned units_per_em)
    : info_(std::move(info)),
      hb_font_(hb_font),
      cairo_face_(cairo_face),
      units_per_em_(units_per_em) {}

// The face owns one reference to each handle, passed in by open_face.
Face::~Face() {
  cairo_font_face_destroy(cairo_face_);
  hb_font_destroy(hb_font_);
}

bool Face::covers(char32_t code_point) const {
  return glyph(code_point) != 0;
}

unsigned Face::glyph(char32_t code_point) const {
  hb_codepoint_t id = 0;
  return hb_font_get_nominal_glyph(hb_font_, code_point, &id) ? id : 0;
}

double Face::advance(unsigned glyph, double size) const {
  // An advance of 500 units at 12 points with 1000 units per em gives 6 points.
  return hb_font_get_glyph_h_advance(hb_font_, glyph) * size / units_per_em_;
}

FontBook::FontBook() {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    // Without FreeType the book stays empty, and both lookups return null.
    return;
  }
  // The library lives with the faces, that is to the end of the process.
  for (std::span<const std::uint8_t> bytes : embedded_fonts()) {
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                                     static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY,
                                     nullptr, nullptr);
    unsigned face_count = hb_face_count(blob);
    for (unsigned index = 0; index < face_count; ++index) {
      hb_face_t* hb_face = hb_face_create(blob, index);
      if (hb_face_get_glyph_count(hb_face) == 0) {
        hb_face_destroy(hb_face);
        continue;  // a face that cannot be read is passed over
      }
      auto instances = weight_instances(hb_face);
      // A variable face with no named instance at 400 or 700 also comes here and is opened once at
      // its defaults.
      if (instances.empty()) {
        if (auto face = open_face(library, bytes, hb_face, 0, std::nullopt)) {
          faces_.push_back(std::move(face));
        }
      }
      for (auto [weight, instance] : instances) {
        if (auto face = open_face(library, bytes, hb_face, instance, weight)) {
          faces_.push_back(std::move(face));
        }
      }
      // The HarfBuzz fonts hold their own references to the face, and the face to the blob, so
      // dropping ours is fine.
      hb_face_destroy(hb_face);
    }
    hb_blob_destroy(blob);
  }
}

const FontBook& FontBook::shared() {
  static const FontBook book;
  return book;
}

const Face* FontBook::face(std::size_t index) const {
  return index < faces_.size() ? faces_[index].get() : nullptr;
}

const Face* FontBook::select(std::string_view family, bool bold, bool italic) const {
  const Face* best = nullptr;
  int best_score = 0;
  int wanted_weight = bold ? 700 : 400;
  for (const auto& face : faces_) {
    if (!equal_ignoring_ascii_case(face->info().family, family)) {
      continue;
    }
    // A wrong slant outweighs a weight difference: for bold italic, an italic at 400 scores 300
    // and an upright at 700 scores 10000, so the italic wins. On a tie the earlier face stays.
    int score =
        (face->info().italic == italic ? 0 : 10000) + std::abs(face->info().weight - wanted_weight);
    if (best == nullptr || score < best_score) {
      best = face.get();
      best_score = score;
    }
  }
  return best;
}

}  // namespace tansel::exports::layout
