// The video capture driver "MDK1:" behind the AV-in socket. One control code takes a
// 1024-byte request: a 16-byte header (kind: 0 control, 1 reset; the capture code;
// the length of the data; an address field) and the data right after it. The address
// field is never followed: it is 32 bits wide and the data always sits at offset 16.
//
// unit.ini [MDK1]:
//   signal=0|1     a picture comes from the source (a probe succeeds); the script's
//                  "camera" steps change it
//   state=idle|probed|running|stopped   written back by the driver
//   rotation, mirror, width, height     of the last start; stop_reason of the last stop
// While the capture runs, the picture (a test card: red, green, blue and yellow
// quarters of the camera frame, turned and mirrored as the start asked) covers the
// screen, as the display's overlay shows it on the device.
#include <wcesim/screen.h>
#include <wcesim/script.h>
#include <wcesim/unit.h>

#include <algorithm>
#include <string>
#include <vector>

#include "devices/driver.h"

#ifndef ERROR_NOT_READY
#define ERROR_NOT_READY 21L
#endif

namespace wcesim {
namespace {

constexpr DWORD kCaptureRequest = 0x88000408;
constexpr size_t kHeader = 16;
constexpr DWORD kProbe = 1, kRun = 2, kStop = 4, kRunPrepare = 0x20;
constexpr WORD kControlBlock = 56, kResetBlock = 52;

WORD Le16(const BYTE* p) { return (WORD)(p[0] | (p[1] << 8)); }

// The colour of the test card at a screen point, for a picture turned by rotation
// quarter turns clockwise, then mirrored left to right.
uint32_t CardColour(double sx, double sy, int rotation, bool mirror) {
  if (mirror) sx = 1.0 - sx;
  double u = sx, v = sy;
  // Undo the quarter turns: a clockwise turn takes the frame's (u, v) to (1 - v, u).
  for (int i = 0; i < rotation; ++i) {
    double nu = v, nv = 1.0 - u;
    u = nu, v = nv;
  }
  static const uint32_t kQuarters[2][2] = {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFF00}};
  return kQuarters[v >= 0.5][u >= 0.5];
}

// The picture lies over the screen as the display's overlay does: what it covers is
// kept and comes back when the capture stops.
std::vector<uint8_t>& Covered() {
  static auto* saved = new std::vector<uint8_t>;
  return *saved;
}

void Uncover() {
  std::lock_guard<std::recursive_mutex> g(GdiLock());
  const Framebuffer& fb = Screen();
  std::vector<uint8_t>& saved = Covered();
  if (saved.size() == (size_t)fb.stride * fb.height) std::copy(saved.begin(), saved.end(), fb.pixels);
  saved.clear();
}

void PaintCard(int rotation, bool mirror) {
  std::lock_guard<std::recursive_mutex> g(GdiLock());
  const Framebuffer& fb = Screen();
  std::vector<uint8_t>& saved = Covered();
  if (saved.empty()) saved.assign(fb.pixels, fb.pixels + (size_t)fb.stride * fb.height);
  for (int y = 0; y < fb.height; ++y) {
    uint8_t* row = fb.pixels + (size_t)y * fb.stride;
    for (int x = 0; x < fb.width; ++x) {
      uint32_t c = CardColour((x + 0.5) / fb.width, (y + 0.5) / fb.height, rotation, mirror);
      if (fb.bitsPerPixel == 16) {
        uint16_t p = (uint16_t)(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F));
        row[x * 2] = (uint8_t)p;
        row[x * 2 + 1] = (uint8_t)(p >> 8);
      } else {
        reinterpret_cast<uint32_t*>(row)[x] = c;
      }
    }
  }
}

class CaptureDriver : public Driver {
 public:
  std::u16string LegacyName() const override { return u"MDK1:"; }

  bool IoControl(DWORD code, const std::vector<BYTE>& in, BYTE*, DWORD, DWORD&) override {
    if (code != kCaptureRequest) return Fail(ERROR_NOT_SUPPORTED);
    if (in.size() < kHeader) return Fail(ERROR_INVALID_PARAMETER);
    DWORD kind = GetLe32(&in[0]), op = GetLe32(&in[4]);
    WORD length = Le16(&in[8]);
    if (kind > 1 || length != (kind ? kResetBlock : kControlBlock) || in.size() < kHeader + length)
      return Fail(ERROR_INVALID_PARAMETER);
    const BYTE* block = &in[kHeader];
    if (kind == 1) {
      Uncover();
      Set("state", "idle");
      return true;
    }
    switch (op) {
      case kProbe:
        if (Number("signal", 0, 0, 1) != 1) {
          Set("state", "idle");
          return Fail(ERROR_NOT_READY);
        }
        Set("state", "probed");
        return true;
      case kRunPrepare:
        return Number("signal", 0, 0, 1) == 1 ? true : Fail(ERROR_NOT_READY);
      case kRun: {
        if (Number("signal", 0, 0, 1) != 1) return Fail(ERROR_NOT_READY);
        DWORD rotation = GetLe32(block + 36), mirror = GetLe32(block + 40);
        if (rotation > 3 || mirror > 1) return Fail(ERROR_INVALID_PARAMETER);
        Set({{"rotation", std::to_string(rotation)},
             {"mirror", std::to_string(mirror)},
             {"width", std::to_string(Le16(block + 26))},
             {"height", std::to_string(Le16(block + 28))},
             {"state", "running"}});
        PaintCard((int)rotation, mirror != 0);
        return true;
      }
      case kStop:
        Uncover();
        Set({{"stop_reason", std::to_string(Le16(block + 52))}, {"state", "stopped"}});
        return true;
      default:
        return Fail(ERROR_NOT_SUPPORTED);
    }
  }
};

// The script's "camera signal|loss|plugin|plugout": the source changes, and the
// driver tells the program through its named event, if the program made it.
void CameraStep(const std::string& what) {
  static const struct {
    const char* step;
    const char* signal;  // the new [MDK1] signal, or null to keep it
    const char16_t* event;
  } kSteps[] = {{"signal", "1", u"CameraGetImage"},
                {"loss", "0", u"CameraLossImage"},
                {"plugin", nullptr, u"CameraPlugIn"},
                {"plugout", "0", u"CameraPlugOut"}};
  for (const auto& st : kSteps) {
    if (what != st.step) continue;
    if (st.signal && IniGet("MDK1", "signal", "0") != st.signal) IniSet("MDK1", "signal", st.signal);
    HANDLE e = CreateEventW(nullptr, FALSE, FALSE, st.event);
    if (e && GetLastError() == ERROR_ALREADY_EXISTS) SetEvent(e);
    if (e) CloseHandle(e);
  }
}

// Registered before main, while no script plays yet.
const bool kCameraStepHooked = (SetScriptCameraHandler(CameraStep), true);

}  // namespace

std::unique_ptr<Driver> MakeCaptureDriver() {
  (void)kCameraStepHooked;
  return std::make_unique<CaptureDriver>(); }

}  // namespace wcesim
