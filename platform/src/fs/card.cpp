// The memory card: its folder is moved aside while the card is out, so that every
// program of the unit sees it gone at once and its files come back unchanged.
#include <wcesim/storage.h>
#include <wcesim/unit.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace wcesim {
namespace {

bool IsFolder(const std::string& host) {
  struct stat st;
  return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string StashFolder() { return UnitRoot() + "/" + kCardOutFolder; }

// The card's folder inside the stash (its name keeps its case), or "".
std::string Stashed() {
  std::string stash = StashFolder();
  DIR* d = opendir(stash.c_str());
  if (!d) return std::string();
  std::string found;
  std::u16string card = std::u16string(kCardFolder).substr(1);
  while (dirent* e = readdir(d)) {
    if (EqualNoCase(FromUtf8(e->d_name), card) && IsFolder(stash + "/" + e->d_name)) {
      found = stash + "/" + e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

}  // namespace

bool CardInserted() {
  std::string host;
  return HostPathFromCe(kCardFolder, host) && IsFolder(host);
}

bool CardSetInserted(bool inserted, std::string& error) {
  std::string host;
  if (!HostPathFromCe(kCardFolder, host)) {
    error = "the card's folder lies outside the unit";
    return false;
  }
  bool in = IsFolder(host);
  std::string stashed = Stashed();
  if (inserted) {
    if (stashed.empty()) {
      if (in) return true;
      error = "there is no memory card to put back";
      return false;
    }
    if (in) {
      error = "a new \\SDMMC was made while the card was out";
      return false;
    }
    std::string back = UnitRoot() + stashed.substr(stashed.rfind('/'));
    if (rename(stashed.c_str(), back.c_str()) != 0) {
      error = std::string("cannot put the card back: ") + strerror(errno);
      return false;
    }
    return true;
  }
  if (!in) {
    if (!stashed.empty()) return true;
    error = "there is no memory card in the unit";
    return false;
  }
  if (!stashed.empty()) {
    error = "another card is already out";
    return false;
  }
  std::string stash = StashFolder();
  std::string aside = stash + host.substr(host.rfind('/'));
  if ((mkdir(stash.c_str(), 0755) != 0 && errno != EEXIST) || rename(host.c_str(), aside.c_str()) != 0) {
    error = std::string("cannot take the card out: ") + strerror(errno);
    return false;
  }
  return true;
}

}  // namespace wcesim
