// Reference-counted interface objects, as the graphics stand-ins hand them out.
#pragma once

#include "platform/base.h"

typedef uint32_t ULONG;
typedef int INT;

struct GUID {
  uint32_t Data1;
  uint16_t Data2, Data3;
  uint8_t Data4[8];
};
typedef const GUID &REFIID;

// Every interface object counts its holders; the last Release deletes it and returns 0.
class IUnknown {
public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

protected:
  virtual ~IUnknown() = default;
};
