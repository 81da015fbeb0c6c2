// Dialog templates written in memory for the tests, as the resource compiler lays
// them out: the header, menu, class, title and font, then each item aligned to 4 bytes.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class DlgTemplate {
 public:
  DlgTemplate(DWORD style, int x, int y, int cx, int cy, const char16_t* title, int points = 8,
              const char16_t* face = u"System") {
    Put32(style | (points ? DS_SETFONT : 0));
    Put32(0);
    countAt_ = bytes_.size();
    Put16(0);
    Put16((WORD)x), Put16((WORD)y), Put16((WORD)cx), Put16((WORD)cy);
    Put16(0);  // no menu
    Put16(0);  // the dialog class
    PutText(title);
    if (points) {
      Put16((WORD)points);
      PutText(face);
    }
  }
  DlgTemplate& Item(WORD classOrdinal, DWORD style, int x, int y, int cx, int cy, WORD id,
                    const char16_t* text = u"") {
    while (bytes_.size() % 4) bytes_.push_back(0);
    Put32(style | WS_CHILD | WS_VISIBLE);
    Put32(0);
    Put16((WORD)x), Put16((WORD)y), Put16((WORD)cx), Put16((WORD)cy);
    Put16(id);
    Put16(0xFFFF), Put16(classOrdinal);
    PutText(text);
    Put16(0);  // no creation data
    WORD n = (WORD)(bytes_[countAt_] | (bytes_[countAt_ + 1] << 8));
    ++n;
    bytes_[countAt_] = (uint8_t)n, bytes_[countAt_ + 1] = (uint8_t)(n >> 8);
    return *this;
  }
  // The template, aligned as the device keeps it.
  LPCDLGTEMPLATE Get() {
    aligned_.assign((bytes_.size() + 3) / 4, 0);
    memcpy(aligned_.data(), bytes_.data(), bytes_.size());
    return reinterpret_cast<LPCDLGTEMPLATE>(aligned_.data());
  }
  size_t Size() const { return bytes_.size(); }

 private:
  void Put16(WORD v) {
    bytes_.push_back((uint8_t)v);
    bytes_.push_back((uint8_t)(v >> 8));
  }
  void Put32(DWORD v) {
    Put16((WORD)v);
    Put16((WORD)(v >> 16));
  }
  void PutText(const char16_t* s) {
    for (; *s; ++s) Put16(*s);
    Put16(0);
  }
  std::vector<uint8_t> bytes_;
  std::vector<uint32_t> aligned_;
  size_t countAt_ = 0;
};
