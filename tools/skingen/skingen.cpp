// skingen: draws the pictures of the settings datasets (buttons, slider, page
// background) procedurally, once per screen size, as PNG files below
// dataset/images/<size>/. The PNG files are the editable sources of the dataset;
// run this again after changing the look here:
//   skingen DATASET_DIR      (the dataset's source folder, with its layout/: dataset)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "imgconv.h"

namespace {

struct Rgba {
  float r, g, b, a;
};

Rgba Hex(unsigned rgb, float a = 1.0f) {
  return {float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f, a};
}

Rgba Mix(Rgba x, Rgba y, float t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// Paint: the colour at a point of the canvas (gradients are paints).
using Paint = std::function<Rgba(float x, float y)>;

Paint Solid(Rgba c) {
  return [c](float, float) { return c; };
}
Paint VGradient(Rgba top, Rgba bottom, float y0, float y1) {
  return [=](float, float y) { return Mix(top, bottom, std::clamp((y - y0) / std::max(1.0f, y1 - y0), 0.0f, 1.0f)); };
}

// A float RGBA canvas with straight alpha; shapes are signed distance functions
// (negative inside) painted with one pixel of anti-aliasing.
class Canvas {
 public:
  Canvas(int w, int h) : m_w(w), m_h(h), m_px(size_t(w) * size_t(h), Rgba{0, 0, 0, 0}) {}

  // Coverage by a distance function; soft > 1 widens the edge (shadows, glows).
  void Fill(const std::function<float(float, float)>& sdf, const Paint& paint, float soft = 1.0f) {
    for (int y = 0; y < m_h; ++y) {
      for (int x = 0; x < m_w; ++x) {
        const float px = float(x) + 0.5f, py = float(y) + 0.5f;
        const float d = sdf(px, py);
        const float cover = std::clamp(0.5f - d / soft, 0.0f, 1.0f);
        if (cover <= 0.0f) continue;
        Rgba c = paint(px, py);
        c.a *= cover;
        Over(m_px[size_t(y) * size_t(m_w) + size_t(x)], c);
      }
    }
  }

  imgconv::Image ToImage() const {
    imgconv::Image img(m_w, m_h);
    for (int y = 0; y < m_h; ++y) {
      for (int x = 0; x < m_w; ++x) {
        const Rgba& c = m_px[size_t(y) * size_t(m_w) + size_t(x)];
        uint8_t* p = img.At(x, y);
        p[0] = uint8_t(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255.0f));
        p[1] = uint8_t(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255.0f));
        p[2] = uint8_t(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255.0f));
        p[3] = uint8_t(std::lround(std::clamp(c.a, 0.0f, 1.0f) * 255.0f));
      }
    }
    return img;
  }

  int Width() const { return m_w; }
  int Height() const { return m_h; }

 private:
  static void Over(Rgba& d, const Rgba& s) {
    const float a = s.a + d.a * (1.0f - s.a);
    if (a <= 0.0f) {
      d = {0, 0, 0, 0};
      return;
    }
    d.r = (s.r * s.a + d.r * d.a * (1.0f - s.a)) / a;
    d.g = (s.g * s.a + d.g * d.a * (1.0f - s.a)) / a;
    d.b = (s.b * s.a + d.b * d.a * (1.0f - s.a)) / a;
    d.a = a;
  }

  int m_w, m_h;
  std::vector<Rgba> m_px;
};

// Distance functions.
std::function<float(float, float)> RoundRect(float x, float y, float w, float h, float r) {
  return [=](float px, float py) {
    const float cx = x + w / 2, cy = y + h / 2;
    const float qx = std::fabs(px - cx) - (w / 2 - r), qy = std::fabs(py - cy) - (h / 2 - r);
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - r;
  };
}
std::function<float(float, float)> Circle(float cx, float cy, float r) {
  return [=](float px, float py) { return std::hypot(px - cx, py - cy) - r; };
}
// The band of width t just inside a shape's edge.
std::function<float(float, float)> Ring(std::function<float(float, float)> shape, float t) {
  return [=](float px, float py) {
    const float d = shape(px, py);
    return std::max(d, -d - t);
  };
}
// A stroke of width t along the segment (x0, y0)-(x1, y1), with round caps.
std::function<float(float, float)> Segment(float x0, float y0, float x1, float y1, float t) {
  return [=](float px, float py) {
    const float dx = x1 - x0, dy = y1 - y0;
    const float len2 = dx * dx + dy * dy;
    const float u = len2 > 0 ? std::clamp(((px - x0) * dx + (py - y0) * dy) / len2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(px - (x0 + u * dx), py - (y0 + u * dy)) - t / 2;
  };
}
std::function<float(float, float)> Union(std::function<float(float, float)> a, std::function<float(float, float)> b) {
  return [=](float px, float py) { return std::min(a(px, py), b(px, py)); };
}

// The palette of the skin.
const unsigned kAccent = 0x2E9BD6, kAccentDark = 0x1C6FA3, kAccentLight = 0x6CC3F0;
const unsigned kPanelTop = 0x33414F, kPanelBottom = 0x26313C, kPanelBorder = 0x4C5C6C;
const unsigned kPressTop = 0x46586A, kPressBottom = 0x35444F;

// What differs between the screen sizes.
struct Metrics {
  const char* name;
  int screenW, screenH;
  int titleH;
  int backW, backH;
  int optionW, optionH;  // the USB page's two big choices
  int toggleW, toggleH;  // the FM page's on and off
  int stepD;             // the round step buttons
  int trackW, thumbD, barH;
  float radius, border;
};

const Metrics kSizes[] = {
    {"800X480", 800, 480, 72, 112, 52, 320, 120, 190, 72, 72, 480, 48, 10, 16.0f, 2.0f},
    {"480X272", 480, 272, 44, 70, 34, 204, 84, 120, 44, 44, 310, 30, 6, 10.0f, 1.5f},
};

enum class Look { Normal, Down, Check };

// A rounded button face: the normal, pressed and checked looks.
Canvas ButtonFace(int w, int h, float r, float border, Look look) {
  Canvas c(w, h);
  const float inset = 1.0f;  // room for the soft edge
  auto outer = RoundRect(inset, inset, float(w) - 2 * inset, float(h) - 2 * inset, r);
  Rgba top = Hex(kPanelTop), bottom = Hex(kPanelBottom), edge = Hex(kPanelBorder);
  if (look == Look::Down) top = Hex(kPressTop), bottom = Hex(kPressBottom), edge = Hex(kAccentLight);
  if (look == Look::Check) top = Hex(kAccentLight), bottom = Hex(kAccentDark), edge = Hex(0xBFE6FA);
  c.Fill(outer, VGradient(top, bottom, 0, float(h)));
  // A soft sheen on the upper half.
  c.Fill(RoundRect(inset + border, inset + border, float(w) - 2 * (inset + border), float(h) / 2 - border, r - border),
         VGradient(Hex(0xFFFFFF, look == Look::Check ? 0.22f : 0.08f), Hex(0xFFFFFF, 0.0f), 0, float(h) / 2));
  c.Fill(Ring(outer, border), Solid(edge));
  if (look == Look::Check) {
    // A tick in a white disc at the top-right corner.
    const float d = float(h) * 0.26f, cx = float(w) - r - d * 0.35f, cy = r + d * 0.35f;
    c.Fill(Circle(cx, cy, d / 2), Solid(Hex(0xFFFFFF)));
    const float t = std::max(1.5f, d * 0.14f);
    c.Fill(Union(Segment(cx - d * 0.24f, cy + d * 0.02f, cx - d * 0.06f, cy + d * 0.2f, t),
                 Segment(cx - d * 0.06f, cy + d * 0.2f, cx + d * 0.26f, cy - d * 0.18f, t)),
           Solid(Hex(kAccentDark)));
  }
  return c;
}

// The back button: a rounded face with a left-pointing chevron.
Canvas BackButton(const Metrics& m, Look look) {
  Canvas c = ButtonFace(m.backW, m.backH, m.radius * 0.8f, m.border, look);
  const float h = float(m.backH), w = float(m.backW);
  const float t = std::max(2.5f, h * 0.1f);
  const float cx = w * 0.42f, cy = h / 2, s = h * 0.22f;
  auto chevron = Union(Segment(cx + s * 0.5f, cy - s, cx - s * 0.5f, cy, t), Segment(cx - s * 0.5f, cy, cx + s * 0.5f, cy + s, t));
  c.Fill(Union(chevron, Segment(cx - s * 0.4f, cy, cx + s * 1.6f, cy, t)), Solid(Hex(0xF2F6FA)));
  return c;
}

// A round step button with a plus or a minus.
Canvas StepButton(const Metrics& m, bool plus, Look look) {
  const float d = float(m.stepD);
  Canvas c(m.stepD, m.stepD);
  auto disc = Circle(d / 2, d / 2, d / 2 - 1.0f);
  Rgba top = look == Look::Down ? Hex(kPressTop) : Hex(kPanelTop);
  Rgba bottom = look == Look::Down ? Hex(kPressBottom) : Hex(kPanelBottom);
  c.Fill(disc, VGradient(top, bottom, 0, d));
  c.Fill(Ring(disc, m.border), Solid(look == Look::Down ? Hex(kAccentLight) : Hex(kPanelBorder)));
  const float t = std::max(2.5f, d * 0.09f), s = d * 0.22f;
  auto sign = Segment(d / 2 - s, d / 2, d / 2 + s, d / 2, t);
  if (plus) sign = Union(sign, Segment(d / 2, d / 2 - s, d / 2, d / 2 + s, t));
  c.Fill(sign, Solid(Hex(0xF2F6FA)));
  return c;
}

// The slider's track pictures: a bar centred in a transparent strip as tall as the thumb.
Canvas TrackBar(const Metrics& m, bool selected) {
  Canvas c(m.trackW, m.thumbD);
  const float bh = float(m.barH), y = (float(m.thumbD) - bh) / 2;
  auto bar = RoundRect(0.5f, y, float(m.trackW) - 1.0f, bh, bh / 2);
  if (selected) {
    c.Fill(bar, VGradient(Hex(kAccentLight), Hex(kAccent), y, y + bh));
  } else {
    c.Fill(bar, VGradient(Hex(0x1A232C), Hex(0x3A4856), y, y + bh));
    c.Fill(Ring(bar, 1.0f), Solid(Hex(0x53657A, 0.8f)));
  }
  return c;
}

Canvas Thumb(const Metrics& m) {
  const float d = float(m.thumbD);
  Canvas c(m.thumbD, m.thumbD);
  c.Fill(Circle(d / 2, d / 2 + 1.0f, d / 2 - 2.0f), Solid(Hex(0x000000, 0.45f)), 3.0f);  // shadow
  auto knob = Circle(d / 2, d / 2, d / 2 - 3.0f);
  c.Fill(knob, VGradient(Hex(0xFFFFFF), Hex(0xD3DCE5), 0, d));
  c.Fill(Ring(knob, std::max(1.5f, d * 0.04f)), Solid(Hex(0x9AAAB9)));
  c.Fill(Circle(d / 2, d / 2, d * 0.16f), Solid(Hex(kAccent)));
  return c;
}

// The page background: a dark gradient with a title band and an accent line.
Canvas PageBackground(const Metrics& m) {
  Canvas c(m.screenW, m.screenH);
  const float w = float(m.screenW), h = float(m.screenH), th = float(m.titleH);
  c.Fill(RoundRect(-1, -1, w + 2, h + 2, 0), VGradient(Hex(0x1D2833), Hex(0x0D1218), 0, h));
  c.Fill(RoundRect(-1, -1, w + 2, th + 1, 0), VGradient(Hex(0x34475B), Hex(0x243444), 0, th));
  c.Fill(RoundRect(-1, th - 2, w + 2, 2, 0), Solid(Hex(kAccent)));
  c.Fill(RoundRect(-1, th, w + 2, h * 0.04f, 0), VGradient(Hex(0x000000, 0.35f), Hex(0x000000, 0.0f), th, th + h * 0.04f));
  return c;
}

// The edit boxes' scroll thumb in three pieces, 5 pixels wide: a rounded top and
// bottom of 4 pixels and a middle as tall as the screen (drawn cut to the thumb).
Canvas EditThumbPiece(const Metrics& m, int piece) {
  const int h = piece == 1 ? m.screenH : 4;
  Canvas c(5, h);
  const Rgba fill = Hex(kAccentLight, 0.85f);
  if (piece == 1)
    c.Fill(RoundRect(0.5f, -1, 4, float(h) + 2, 0), Solid(fill));
  else
    c.Fill(RoundRect(0.5f, piece == 0 ? 0.5f : -4.0f, 4, 7.5f, 2), Solid(fill));
  return c;
}

// The pictures of the list boxes: rows, the check mark, the scrollbar and the
// date drums' marker, per screen size.
struct ListMetrics {
  int rowW, rowH;     // a row background (as wide as the screen; rows cut it)
  int scrollW;        // the scrollbar's width
  int drumW, drumH;   // one row of a date drum
};
const ListMetrics kListSizes[] = {{800, 60, 8, 120, 60}, {480, 36, 5, 72, 34}};

// A row background: a flat band with a separator line at its foot; the pressed
// row is lit in the accent colour.
Canvas ListLine(const ListMetrics& l, bool selected) {
  Canvas c(l.rowW, l.rowH);
  const float w = float(l.rowW), h = float(l.rowH);
  if (selected)
    c.Fill(RoundRect(-1, -1, w + 2, h + 2, 0), VGradient(Hex(kAccent), Hex(kAccentDark), 0, h));
  else
    c.Fill(RoundRect(-1, -1, w + 2, h + 2, 0), VGradient(Hex(0x26313C), Hex(0x202A34), 0, h));
  c.Fill(RoundRect(-1, h - 1, w + 2, 2, 0), Solid(Hex(selected ? 0x6CC3F0 : 0x3A4856)));
  return c;
}

// The check mark of a chosen row: a tick in an accent disc, centred in a square
// as tall as a row.
Canvas ListCheck(const ListMetrics& l) {
  const float d = float(l.rowH);
  Canvas c(l.rowH, l.rowH);
  const float r = d * 0.3f, cx = d / 2, cy = d / 2;
  c.Fill(Circle(cx, cy, r), Solid(Hex(kAccentLight)));
  const float t = std::max(2.0f, d * 0.07f);
  c.Fill(Union(Segment(cx - r * 0.48f, cy + r * 0.02f, cx - r * 0.1f, cy + r * 0.4f, t),
               Segment(cx - r * 0.1f, cy + r * 0.4f, cx + r * 0.5f, cy - r * 0.36f, t)),
         Solid(Hex(0xFFFFFF)));
  return c;
}

// The scrollbar thumb in three pieces: rounded top and bottom caps and a middle
// piece that repeats.
Canvas ScrollPiece(const ListMetrics& l, int part) {
  const float w = float(l.scrollW);
  const int h = part == 1 ? 4 : (l.scrollW + 1) / 2;
  Canvas c(l.scrollW, h);
  Paint paint = Solid(Hex(0xB8C6D4, 0.85f));
  if (part == 0)
    c.Fill(Circle(w / 2, float(h), w / 2), paint);
  else if (part == 2)
    c.Fill(Circle(w / 2, 0.0f, w / 2), paint);
  else
    c.Fill(RoundRect(0, -1, w, float(h) + 2, 0), paint);
  return c;
}

// The marker of a date drum's chosen row: a lit frame around one row.
Canvas DrumMarker(const ListMetrics& l) {
  Canvas c(l.drumW, l.drumH);
  auto frame = RoundRect(1, 1, float(l.drumW) - 2, float(l.drumH) - 2, float(l.drumH) * 0.18f);
  c.Fill(frame, Solid(Hex(kAccent, 0.22f)));
  c.Fill(Ring(frame, 2.0f), Solid(Hex(kAccentLight)));
  return c;
}

bool Save(const std::string& dir, const std::string& name, const Canvas& c) {
  std::string error;
  std::filesystem::create_directories(std::filesystem::path(dir + "/" + name).parent_path());
  if (!imgconv::WritePng(dir + "/" + name, c.ToImage(), error)) {
    std::fprintf(stderr, "skingen: %s\n", error.c_str());
    return false;
  }
  return true;
}

// The pictures of the storage pages: the wide buttons of the navigation path page
// and the file list's icons (folder, up one level, program file), per screen size.
struct StorageMetrics {
  int wideW, wideH;  // the path and autorun buttons
  int iconD;         // a list icon's square
};
const StorageMetrics kStorageSizes[] = {{680, 90, 40}, {432, 56, 26}};

Canvas FolderIcon(const StorageMetrics& s) {
  const float d = float(s.iconD);
  Canvas c(s.iconD, s.iconD);
  c.Fill(RoundRect(d * 0.06f, d * 0.14f, d * 0.42f, d * 0.2f, d * 0.06f), Solid(Hex(0xE0A53A)));
  c.Fill(RoundRect(d * 0.06f, d * 0.24f, d * 0.88f, d * 0.62f, d * 0.08f), VGradient(Hex(0xF6C55A), Hex(0xD9932B), 0, d));
  return c;
}

Canvas UpLevelIcon(const StorageMetrics& s) {
  const float d = float(s.iconD), t = std::max(2.0f, d * 0.12f);
  Canvas c(s.iconD, s.iconD);
  auto arrow = Union(Segment(d * 0.5f, d * 0.18f, d * 0.22f, d * 0.46f, t), Segment(d * 0.5f, d * 0.18f, d * 0.78f, d * 0.46f, t));
  c.Fill(Union(arrow, Segment(d * 0.5f, d * 0.2f, d * 0.5f, d * 0.84f, t)), Solid(Hex(kAccentLight)));
  return c;
}

Canvas FileIcon(const StorageMetrics& s) {
  const float d = float(s.iconD);
  Canvas c(s.iconD, s.iconD);
  c.Fill(RoundRect(d * 0.2f, d * 0.06f, d * 0.6f, d * 0.88f, d * 0.06f), VGradient(Hex(0xF2F6FA), Hex(0xC9D4DF), 0, d));
  c.Fill(RoundRect(d * 0.28f, d * 0.56f, d * 0.44f, d * 0.2f, d * 0.04f), Solid(Hex(kAccent)));
  return c;
}

bool SaveStoragePictures(const std::string& dir, const Metrics& m, const StorageMetrics& s) {
  bool ok = true;
  ok = Save(dir, "button/wide_normal.png", ButtonFace(s.wideW, s.wideH, m.radius, m.border, Look::Normal)) && ok;
  ok = Save(dir, "button/wide_down.png", ButtonFace(s.wideW, s.wideH, m.radius, m.border, Look::Down)) && ok;
  ok = Save(dir, "button/wide_check.png", ButtonFace(s.wideW, s.wideH, m.radius, m.border, Look::Check)) && ok;
  ok = Save(dir, "listbox/folder.png", FolderIcon(s)) && ok;
  ok = Save(dir, "listbox/uplevel.png", UpLevelIcon(s)) && ok;
  ok = Save(dir, "listbox/file.png", FileIcon(s)) && ok;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: skingen DATASET_DIR\n");
    return 2;
  }
  // The pictures go beside the dataset's other sources. A folder without its layout
  // files is a wrong argument (the checkout, say, or a path from another folder), where
  // the pictures would be written unseen by the build.
  std::error_code error;
  if (!std::filesystem::is_directory(std::string(argv[1]) + "/layout", error)) {
    std::fprintf(stderr,
                 "skingen: %s is no dataset's source folder (it has no layout/); from the checkout: "
                 "build/tools/skingen/skingen dataset\n",
                 argv[1]);
    return 2;
  }
  bool ok = true;
  for (const Metrics& m : kSizes) {
    const std::string dir = std::string(argv[1]) + "/images/" + m.name;
    ok = Save(dir, "common/page_bg.png", PageBackground(m)) && ok;
    ok = Save(dir, "common/back_normal.png", BackButton(m, Look::Normal)) && ok;
    ok = Save(dir, "common/back_down.png", BackButton(m, Look::Down)) && ok;
    const struct {
      const char* name;
      int w, h;
    } faces[] = {{"option", m.optionW, m.optionH}, {"toggle", m.toggleW, m.toggleH}};
    for (const auto& f : faces) {
      const std::string base = std::string("button/") + f.name;
      ok = Save(dir, base + "_normal.png", ButtonFace(f.w, f.h, m.radius, m.border, Look::Normal)) && ok;
      ok = Save(dir, base + "_down.png", ButtonFace(f.w, f.h, m.radius, m.border, Look::Down)) && ok;
      ok = Save(dir, base + "_check.png", ButtonFace(f.w, f.h, m.radius, m.border, Look::Check)) && ok;
    }
    ok = Save(dir, "button/plus_normal.png", StepButton(m, true, Look::Normal)) && ok;
    ok = Save(dir, "button/plus_down.png", StepButton(m, true, Look::Down)) && ok;
    ok = Save(dir, "button/minus_normal.png", StepButton(m, false, Look::Normal)) && ok;
    ok = Save(dir, "button/minus_down.png", StepButton(m, false, Look::Down)) && ok;
    ok = Save(dir, "slider/track.png", TrackBar(m, false)) && ok;
    ok = Save(dir, "slider/track_sel.png", TrackBar(m, true)) && ok;
    ok = Save(dir, "slider/thumb.png", Thumb(m)) && ok;
    ok = SaveStoragePictures(dir, m, kStorageSizes[&m - kSizes]) && ok;
    ok = Save(dir, "edit/thumb_top.png", EditThumbPiece(m, 0)) && ok;
    ok = Save(dir, "edit/thumb_middle.png", EditThumbPiece(m, 1)) && ok;
    ok = Save(dir, "edit/thumb_bottom.png", EditThumbPiece(m, 2)) && ok;
    const ListMetrics& l = kListSizes[&m - kSizes];
    ok = Save(dir, "listbox/line_normal.png", ListLine(l, false)) && ok;
    ok = Save(dir, "listbox/line_select.png", ListLine(l, true)) && ok;
    ok = Save(dir, "listbox/check.png", ListCheck(l)) && ok;
    ok = Save(dir, "listbox/scroll_top.png", ScrollPiece(l, 0)) && ok;
    ok = Save(dir, "listbox/scroll_middle.png", ScrollPiece(l, 1)) && ok;
    ok = Save(dir, "listbox/scroll_bottom.png", ScrollPiece(l, 2)) && ok;
    ok = Save(dir, "setting/datetime_select.png", DrumMarker(l)) && ok;
  }
  return ok ? 0 : 1;
}
