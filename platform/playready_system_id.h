// The PlayReady system ID, 9a04f079-9840-4286-ab92-e65be0885f95, in the
// big-endian byte order of a UUID: as pssh boxes carry it and as the
// framework names the scheme.
#pragma once

constexpr unsigned char kPlayReadySystemId[16] = {0x9a, 0x04, 0xf0, 0x79, 0x98, 0x40, 0x42, 0x86,
                                                  0xab, 0x92, 0xe6, 0x5b, 0xe0, 0x88, 0x5f, 0x95};
