/*
 * Reads HTML, text or an image from the clipboard in two asynchronous steps: first the list of
 * targets, then the data of one that is listed. Each step moves the receiver into a heap copy that
 * its GTK callback frees, and each path through the callbacks calls it once. HTML is decoded to
 * UTF-8, and image bytes are checked against their signature before they are handed on.
 */
#include "shell/clipboard_read.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace tansel::shell {

namespace {

// A clipboard larger than this is not read into the page (the web view's own data remains).
constexpr gint kMostBytes = 64 * 1024 * 1024;

struct ImageType {
  const char* target;
  std::string_view signature;
};

// The order is the order of preference when several types are offered. The lengths are explicit
// and must match the bytes of each signature.
constexpr std::array<ImageType, 4> kImageTypes{{
    {"image/png", std::string_view("\x89PNG\r\n\x1a\n", 8)},
    {"image/jpeg", std::string_view("\xff\xd8\xff", 3)},
    {"image/gif", std::string_view("GIF8", 4)},
    {"image/bmp", std::string_view("BM", 2)},
}};

// The cast matters where char is signed: '\x89' would be -119 there and never equal the byte 137.
bool starts_with(std::span<const std::uint8_t> bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// A length of -1 means that the text ends at its NUL.
std::string valid_utf8(const char* text, gssize length) {
  gchar* valid = g_utf8_make_valid(text, length);
  std::string out(valid);
  g_free(valid);
  return out;
}

using TargetsReceiver = std::function<void(std::span<GdkAtom>)>;

// The clipboard's TARGETS, then `receive` with them (none when it has no owner).
void with_targets(TargetsReceiver receive) {
  gtk_clipboard_request_targets(
      gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
      [](GtkClipboard*, GdkAtom* atoms, gint count, gpointer data) {
        // Takes back the copy made with new below, so it is freed when the callback returns.
        const std::unique_ptr<TargetsReceiver> owned(static_cast<TargetsReceiver*>(data));
        (*owned)(std::span<GdkAtom>(atoms, atoms != nullptr && count > 0 ? count : 0));
      },
      new TargetsReceiver(std::move(receive)));
}

bool offers(std::span<GdkAtom> targets, const char* name) {
  // Atoms are interned, so equal names give the same atom and plain comparison is enough.
  const GdkAtom wanted = gdk_atom_intern(name, FALSE);
  return std::find(targets.begin(), targets.end(), wanted) != targets.end();
}

// The bytes offered for one target: none when the owner refuses it or they are too many.
void read_target(const char* target, BytesReceiver receive) {
  gtk_clipboard_request_contents(
      gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), gdk_atom_intern(target, FALSE),
      [](GtkClipboard*, GtkSelectionData* selection, gpointer data) {
        const std::unique_ptr<BytesReceiver> owned(static_cast<BytesReceiver*>(data));
        const gint length = selection != nullptr ? gtk_selection_data_get_length(selection) : -1;
        // A refused target has length -1. The limit itself is accepted: 67,108,864 bytes pass, one
        // more gives nothing.
        if (length <= 0 || length > kMostBytes) {
          (*owned)({});
          return;
        }
        const guchar* bytes = gtk_selection_data_get_data(selection);
        (*owned)(Bytes(bytes, bytes + length));
      },
      new BytesReceiver(std::move(receive)));
}

// A bitmap as the PNG a book keeps (a bitmap is many times larger); none when it is not one.
Bytes png_of_bitmap(const Bytes& bitmap) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("bmp", nullptr);
  if (loader == nullptr) return {};
  Bytes png;
  // The loader has the whole image only after a successful close, so the pixbuf is fetched after
  // it.
  if (gdk_pixbuf_loader_write(loader, bitmap.data(), bitmap.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    gchar* buffer = nullptr;
    gsize size = 0;
    // The loader owns this pixbuf, so it is not released here and must not be used after the
    // loader's unref.
    GdkPixbuf* image = gdk_pixbuf_loader_get_pixbuf(loader);
    if (image != nullptr &&
        gdk_pixbuf_save_to_buffer(image, &buffer, &size, "png", nullptr, nullptr)) {
      png.assign(reinterpret_cast<const std::uint8_t*>(buffer),
                 reinterpret_cast<const std::uint8_t*>(buffer) + size);
      g_free(buffer);
    }
  } else {
    // A loader has to be closed before its last reference goes, even when writing failed; closing
    // it again does no harm.
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return png;
}

}  // namespace

std::string clipboard_html_text(std::span<const std::uint8_t> bytes) {
  // The mark decides the byte order: FF FE is little-endian, FE FF big-endian. Neither byte occurs
  // in UTF-8, so UTF-8 text cannot be taken for UTF-16.
  const bool little = starts_with(bytes, "\xff\xfe");
  if (little || starts_with(bytes, "\xfe\xff")) {
    gsize written = 0;
    // Skips the two-byte mark and rounds down to whole 16-bit units: of 7 bytes, 5 follow the mark
    // and 4 are converted.
    gchar* text = g_convert(reinterpret_cast<const gchar*>(bytes.data() + 2),
                            static_cast<gssize>((bytes.size() - 2) & ~std::size_t{1}), "UTF-8",
                            little ? "UTF-16LE" : "UTF-16BE", nullptr, &written, nullptr);
    if (text == nullptr) return {};
    std::string converted(text, written);
    g_free(text);
    // The second pass trims the converted text like any UTF-8 and cannot convert again. For
    // example, FF FE 3C 00 00 00 converts to "<" and a NUL, and the pass leaves "<".
    return clipboard_html_text(
        std::span(reinterpret_cast<const std::uint8_t*>(converted.data()), converted.size()));
  }
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.starts_with("\xef\xbb\xbf")) text.remove_prefix(3);
  while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  if (text.empty()) return {};
  return valid_utf8(text.data(), static_cast<gssize>(text.size()));
}

std::optional<std::string_view> image_signature(std::span<const std::uint8_t> bytes) {
  for (const auto& type : kImageTypes) {
    // The view refers to a string literal in the table, so it stays valid after the bytes are
    // gone.
    if (starts_with(bytes, type.signature)) return std::string_view(type.target);
  }
  return std::nullopt;
}

void read_clipboard_html(TextReceiver receive) {
  with_targets([receive = std::move(receive)](std::span<GdkAtom> targets) mutable {
    // Checking the list first keeps a program that answers any target from passing its text off as
    // HTML.
    if (!offers(targets, "text/html")) {
      receive({});
      return;
    }
    read_target("text/html", [receive = std::move(receive)](Bytes bytes) {
      receive(clipboard_html_text(bytes));
    });
  });
}

void read_clipboard_text(TextReceiver receive) {
  with_targets([receive = std::move(receive)](std::span<GdkAtom> targets) mutable {
    if (!gtk_targets_include_text(targets.data(), static_cast<gint>(targets.size()))) {
      receive({});
      return;
    }
    // GTK picks among the text targets itself and converts the result to UTF-8.
    gtk_clipboard_request_text(
        gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
        [](GtkClipboard*, const gchar* text, gpointer data) {
          const std::unique_ptr<TextReceiver> owned(static_cast<TextReceiver*>(data));
          (*owned)(text != nullptr ? valid_utf8(text, -1) : std::string());
        },
        new TextReceiver(std::move(receive)));
  });
}

void read_clipboard_image(BytesReceiver receive) {
  with_targets([receive = std::move(receive)](std::span<GdkAtom> targets) mutable {
    // The search runs over the table, not the targets, so a clipboard listing BMP before PNG still
    // gives the PNG. The iterator points into a static array and can be kept for the later
    // callback.
    const auto offered =
        std::find_if(kImageTypes.begin(), kImageTypes.end(),
                     [&](const ImageType& type) { return offers(targets, type.target); });
    if (offered == kImageTypes.end()) {
      receive({});
      return;
    }
    read_target(offered->target, [receive = std::move(receive), offered](Bytes bytes) {
      // The bytes must be the image they were offered as, not a text answered for any target.
      const auto found = image_signature(bytes);
      // Bytes offered as image/png that begin FF D8 FF are found to be image/jpeg and rejected.
      // Empty bytes match no signature and end here too.
      if (!found || *found != offered->target) {
        receive({});
      } else if (*found == "image/bmp") {
        receive(png_of_bitmap(bytes));
      } else {
        receive(std::move(bytes));
      }
    });
  });
}

}  // namespace tansel::shell
