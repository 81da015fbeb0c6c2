// The text of unit.ini on arbitrary bytes: look-ups, the lines it cannot read, and a
// change written back, which the text then holds and which keeps every other line. A
// value read as a number, in both kinds of digits, is the number its decimal text reads.
#include <wcesim/unit.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string input((const char*)data, size);
  wcesim::IniText ini(input);
  std::string value;
  ini.Get("screen", "width", value);
  ini.BadLines();
  for (wcesim::IniDigits digits : {wcesim::IniDigits::DecimalOrHex, wcesim::IniDigits::Hex}) {
    int64_t number = 0, again = 0;
    if (wcesim::ParseIniNumber(value, number, digits) &&
        (!wcesim::ParseIniNumber(std::to_string(number), again) || again != number))
      abort();
  }
  // The round trip of the text as it is.
  if (wcesim::IniText(ini.Text()).Text() != ini.Text()) abort();
  // A change is seen by the next reader; other settings keep their values.
  std::string before;
  const bool hadHeight = ini.Get("screen", "height", before);
  ini.Set("Screen", "Width", "320");
  wcesim::IniText changed(ini.Text());
  std::string after;
  if (!changed.Get("SCREEN", "width", after) || after != "320") abort();
  if (hadHeight != changed.Get("screen", "height", after) || (hadHeight && after != before)) abort();
  return 0;
}
