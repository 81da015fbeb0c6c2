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

// Messages to the wave driver (handle NULL: the unit's wave output). Journaled as "sound".
DWORD waveOutMessage(HWAVEOUT h, UINT msg, DWORD param1, DWORD param2);
// The volume: low word left, high word right (0xFFFF loudest). Journaled as "volume".
MMRESULT waveOutGetVolume(HWAVEOUT h, LPDWORD volume);
MMRESULT waveOutSetVolume(HWAVEOUT h, DWORD volume);
