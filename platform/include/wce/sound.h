// The wave output of the unit's audio driver: the volume and the driver's messages.
#pragma once
#include "types.h"

WCE_DECLARE_HANDLE(HWAVEOUT);
typedef HWAVEOUT* LPHWAVEOUT;
typedef UINT MMRESULT;

#define MMSYSERR_NOERROR 0
#define MMSYSERR_ERROR 1
#define MMSYSERR_BADDEVICEID 2
#define MMSYSERR_INVALHANDLE 5
#define MMSYSERR_NOTSUPPORTED 8
#define MMSYSERR_INVALPARAM 11

// The wave driver's private message that routes the FM receiver to the speakers
// (first parameter 0) or away from them (1).
#define WAVEOUT_MSG_FM_ROUTE 0x41C
// The audio path from the AV-in socket (on) and back to the unit's own sound (off).
#define WAVEOUT_MSG_AVIN_ON 1108
#define WAVEOUT_MSG_AVIN_OFF 1109

// Messages to the wave driver (handle NULL: the unit's wave output). Journaled as "sound".
DWORD waveOutMessage(HWAVEOUT h, UINT msg, DWORD param1, DWORD param2);
// The volume: low word left, high word right (0xFFFF loudest). Journaled as "volume".
MMRESULT waveOutGetVolume(HWAVEOUT h, LPDWORD volume);
MMRESULT waveOutSetVolume(HWAVEOUT h, DWORD volume);

// Sounds. PlaySoundW with SND_FILENAME plays a .wav file at a CE path (FALSE
// with ERROR_FILE_NOT_FOUND when it is missing); a NULL sound stops what plays.
// Each sound played is journalled as "sound PlaySound <name> <flags>".
#define SND_SYNC 0x0000
#define SND_ASYNC 0x0001
#define SND_NODEFAULT 0x0002
#define SND_MEMORY 0x0004
#define SND_LOOP 0x0008
#define SND_NOSTOP 0x0010
#define SND_PURGE 0x0040
#define SND_ALIAS 0x00010000
#define SND_FILENAME 0x00020000
#define SND_RESOURCE 0x00040004
BOOL PlaySoundW(LPCWSTR sound, HMODULE module, DWORD flags);
#define PlaySound PlaySoundW
