// The wave output. unit.ini [wave]: volume=0x.... (default 0xFFFFFFFF),
// fm_route=0|1 (the value of the last FM route message; the FM page sends 0 when it
// switches the transmitter on, 1 when off),
// avin=0|1 (the audio path: 1 from the AV-in socket after message 1108, 0 after 1109).
#include <wcesim/unit.h>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include <windows.h>

using namespace wcesim;

namespace {

std::string Hex32(DWORD v) {
  char buf[16];
  snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

}  // namespace

DWORD waveOutMessage(HWAVEOUT h, UINT msg, DWORD param1, DWORD param2) {
  Journal("sound", "waveOutMessage " + Hex32(msg) + " " + Hex32(param1) + " " + Hex32(param2));
  if (h) return MMSYSERR_INVALHANDLE;  // no wave output is ever opened
  if (msg == WAVEOUT_MSG_AVIN_ON || msg == WAVEOUT_MSG_AVIN_OFF) {
    std::string avin = msg == WAVEOUT_MSG_AVIN_ON ? "1" : "0";
    if (IniGet("wave", "avin") != avin) IniSet("wave", "avin", avin);
    return MMSYSERR_NOERROR;
  }
  if (msg != WAVEOUT_MSG_FM_ROUTE) return MMSYSERR_NOTSUPPORTED;
  std::string route = std::to_string(param1);
  if (IniGet("wave", "fm_route") != route) IniSet("wave", "fm_route", route);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetVolume(HWAVEOUT h, LPDWORD volume) {
  if (h) return MMSYSERR_INVALHANDLE;
  if (!volume) return MMSYSERR_INVALPARAM;
  *volume = (DWORD)IniGetNumber("wave", "volume", 0xFFFFFFFF, 0, UINT32_MAX);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutSetVolume(HWAVEOUT h, DWORD volume) {
  Journal("volume", Hex32(volume));
  if (h) return MMSYSERR_INVALHANDLE;
  if (IniGet("wave", "volume") != Hex32(volume)) IniSet("wave", "volume", Hex32(volume));
  return MMSYSERR_NOERROR;
}

BOOL PlaySoundW(LPCWSTR sound, HMODULE module, DWORD flags) {
  (void)module;
  if (sound == NULL) return TRUE;  // stops what plays: nothing plays for long here
  std::u16string name(sound);
  if ((flags & SND_FILENAME) && !(flags & (SND_MEMORY | SND_ALIAS))) {
    std::string host;
    struct stat st;
    if (!HostPathFromCe(name, host) || stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return FALSE;
    }
  }
  Journal("sound", "PlaySound " + ToUtf8(name) + " " + Hex32(flags));
  return TRUE;
}
