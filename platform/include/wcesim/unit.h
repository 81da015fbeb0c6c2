// The simulated unit, seen from the Linux side of the platform and from tools and
// tests. The programs' own code never includes this header.
#pragma once
#include <cstdint>
#include <string>

namespace wcesim {

// The unit folder (host path, no trailing '/'). Found on first use: $WCE_UNIT, or
// the first folder holding unit.ini walking up from the executable's folder.
// Outside a unit the process stops with a one-line error on stderr and exit code 2.
const std::string& UnitRoot();

// unit.ini (UTF-8): [section] key=value. Look-ups ignore case of section and key.
std::string IniGet(const std::string& section, const std::string& key, const std::string& def = "");
int IniGetInt(const std::string& section, const std::string& key, int def);
// Changes one value and writes unit.ini back (under a lock, replaced atomically).
void IniSet(const std::string& section, const std::string& key, const std::string& value);

// Screen settings of the unit ([screen] width, height, bpp; defaults 800, 480, 16).
int ScreenWidth();
int ScreenHeight();
int ScreenBitsPerPixel();

// The program's name as the journal shows it (the executable's file name).
const std::string& ProgramName();

// Appends "<ms> <program> <kind> <details>" to journal.log (ms: the unit clock's tick).
void Journal(const std::string& kind, const std::string& details);

// The unit's clock: milliseconds since the program started (virtual or real).
uint32_t ClockNowMs();
bool ClockIsVirtual();
// Virtual clock only: moves the clock forward to ms (never back).
void ClockAdvanceTo(uint32_t ms);

// Maps a CE path ("\A\b.txt", '/' also accepted) to the host path below the unit,
// matching each existing name without case. ".." is resolved within the unit. Missing
// trailing parts keep the case they were given. Returns false for paths that
// cannot name a file (empty, device names such as "BKL1:").
bool HostPathFromCe(const std::u16string& cePath, std::string& hostPath);

// UTF-16 <-> UTF-8.
std::string ToUtf8(const std::u16string& s);
std::u16string FromUtf8(const std::string& s);

}  // namespace wcesim
