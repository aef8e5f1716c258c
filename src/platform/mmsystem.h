// Result codes shared by the multimedia stand-ins (RIFF reader, MIDI streams, joysticks).
#pragma once

#include "platform/base.h"

typedef UINT MMRESULT;
typedef uintptr_t DWORD_PTR;

#define MMSYSERR_NOERROR 0
#define MMSYSERR_ERROR 1
#define MMSYSERR_BADDEVICEID 2
#define MMSYSERR_NOTENABLED 3
#define MMSYSERR_INVALHANDLE 5
#define MMSYSERR_NODRIVER 6
#define MMSYSERR_NOMEM 7
#define MMSYSERR_INVALFLAG 10
#define MMSYSERR_INVALPARAM 11
