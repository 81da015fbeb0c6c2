// The unit's memory card, seen from the Linux side (the script's "card" step and
// tests). The programs' own code never includes this header.
#pragma once
#include <string>

namespace wcesim {

// The card's folder below the unit root, as the programs name it.
constexpr const char16_t* kCardFolder = u"\\SDMMC";
// Where its files wait while it is out: a folder in the unit root.
constexpr const char* kCardOutFolder = ".card-out";

// Takes the card out (inserted false) or puts it back. While it is out its folder
// does not exist for the programs; its files wait, unchanged, in the unit folder's
// ".card-out" (which no folder search lists) until it is put back. Taking out a card
// that is out, or putting back one that is in, changes nothing and succeeds. False
// with a reason when there is no card, or a new \SDMMC was made while it was out.
bool CardSetInserted(bool inserted, std::string& error);

// Whether a card is in (its folder exists).
bool CardInserted();

}  // namespace wcesim
