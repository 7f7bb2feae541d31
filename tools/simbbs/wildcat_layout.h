// Byte layout of the Wildcat files that the simulated installation writes.
// The programs read these files directly, so the simulation keeps every field
// the programs rely on at its documented place. All offsets are 0-based.
//
// Length-prefixed text: one length byte L, then the text. Capacity = the
// number of text bytes reserved after the length byte.
//
// MAKEWILD.DAT (main configuration), kMakewildSize bytes, zero elsewhere:
//   offset  size     meaning
//   6       1 + 15   sysop first name (the next field starts at 22)
//   22      1 + 41   sysop last name (must end within the first 95 bytes;
//                    the BBS name starts at 64)
//   64      1 + 30   BBS name
//   231     1 + 66   directory that holds NODEINFO.DAT, ends in "/"
//
// NODEINFO.DAT (current caller per node): one kNodeEntrySize-byte entry per
// node, node n at n * 238 (entry 0 exists and is unused):
//   +15     1 + 25   caller name
//
// CONFDESC.DAT (conferences): one kConfRecordSize-byte record per
// conference, conference c (0-based) at c * 600:
//   +0      1 + 60   conference name
//   +451    1 + 67   display-file directory, ends in "/"
//
// SECLEVEL.DAT (security profiles): one kProfileRecordSize-byte record per
// profile, in list order:
//   +0      1 + 60   profile name
//
// ACTIVITY.nnn: text log of node n, lines end in CR LF; nnn is the node
// number as three digits.
#pragma once

#include <cstddef>

namespace tal::simbbs {

// MAKEWILD.DAT
inline constexpr std::size_t kMakewildSize = 1024;
inline constexpr std::size_t kMakewildSysopFirst = 6;
inline constexpr std::size_t kMakewildSysopFirstCapacity = 15;
inline constexpr std::size_t kMakewildSysopLast = 22;
inline constexpr std::size_t kMakewildSysopLastCapacity = 41;
inline constexpr std::size_t kMakewildBbsName = 64;
inline constexpr std::size_t kMakewildBbsNameCapacity = 30;
inline constexpr std::size_t kMakewildNodeInfoDir = 231;
inline constexpr std::size_t kMakewildNodeInfoDirCapacity = 66;

// NODEINFO.DAT
inline constexpr std::size_t kNodeEntrySize = 238;
inline constexpr std::size_t kNodeCallerName = 15;
inline constexpr std::size_t kNodeCallerNameCapacity = 25;

// CONFDESC.DAT
inline constexpr std::size_t kConfRecordSize = 600;
inline constexpr std::size_t kConfName = 0;
inline constexpr std::size_t kConfNameCapacity = 60;
inline constexpr std::size_t kConfDisplayDir = 451;
inline constexpr std::size_t kConfDisplayDirCapacity = 67;

// SECLEVEL.DAT
inline constexpr std::size_t kProfileRecordSize = 592;
inline constexpr std::size_t kProfileName = 0;
inline constexpr std::size_t kProfileNameCapacity = 60;

}  // namespace tal::simbbs
