/*
 * Reads fields from the BBS installation's fixed-layout binary files and builds its per-node file
 * names. Each reader opens a file through FileHandle, uses ReadBlock to seek to an absolute offset
 * and read a fixed-size block, then uses LengthPrefixedText to pull out a length-byte string. The
 * readers report failure through the file layer's error flag, and ReadConferenceDir also names the
 * step that failed. No state is shared between calls.
 */
#include "bbs/hostfiles.h"

#include <algorithm>

#include "dos/files.h"

namespace tal {

std::string LengthPrefixedText(std::string_view block, size_t at, size_t capacity) {
  if (at >= block.size()) return "";
  // The length byte is read unsigned, so its range is 0-255.
  size_t length = static_cast<unsigned char>(block[at]);
  // Clamps the length to both the capacity and the bytes left after the length byte. For example,
  // a 95-byte block read at 64 with capacity 30 and a length byte of 40 gives min(40, 30, 30) =
  // 30.
  length = std::min({length, capacity, block.size() - at - 1});
  return std::string(block.substr(at + 1, length));
}

std::string NodeSuffix(std::string_view nodeText) {
  std::string padded = "000" + std::string(nodeText);
  // Keeps the last three characters: "7" becomes "0007" and then "007", and "1234" becomes
  // "0001234" and then "234".
  return padded.substr(padded.size() - 3);
}

std::string ActivityLogName(std::string_view nodeText) {
  return "ACTIVITY." + NodeSuffix(nodeText);
}

std::string MonitorLogName(std::string_view nodeText) {
  return "TALLIVOS." + NodeSuffix(nodeText);
}

std::string WorkAreaPath(std::string_view wildcatDir, std::string_view nodeText) {
  return std::string(wildcatDir) + "WCWORK/NODE" + std::string(nodeText);
}

bool TailShowsDrop(std::string_view tail) {
  return tail.find(kDropLine) != std::string_view::npos;
}

namespace {

// Reads size bytes at offset of an open file; false with the layer error set.
bool ReadBlock(int handle, long offset, long size, std::string& block) {
  FileSeek(handle, offset);
  // A failed seek returns before any read, so the seek's error number is the one left set.
  if (DosErrorFlag()) return false;
  block.assign(static_cast<size_t>(size), '\0');
  FileGet(handle, block);
  return DosErrorFlag() == 0;
}

// The length-prefixed names at nameOffset of every whole record of a file of
// fixed records; the record bounds each name.
bool ReadRecordNames(const std::string& path, long recordSize, long nameOffset,
                     std::vector<std::string>& names) {
  names.clear();
  FileHandle file(path, kAccessRead, kDenyNone);
  if (!file.IsOpen()) return false;
  const long length = FileLength(file.handle());
  std::string record;
  // Reads only whole records: a length of 1250 with 600-byte records reads the records at 0 and
  // 600 and skips the 50-byte remainder. A negative length reads nothing and still returns true.
  for (long at = 0; length >= 0 && at + recordSize <= length; at += recordSize) {
    if (!ReadBlock(file.handle(), at, recordSize, record)) break;
    names.push_back(LengthPrefixedText(record, static_cast<size_t>(nameOffset),
                                       static_cast<size_t>(recordSize - nameOffset - 1)));
  }
  // The result of the close is ignored, so only the open can make this return false.
  file.Close();
  return true;
}

}  // namespace

bool ReadMakeWild(const std::string& wildcatDir, MakeWildInfo& out) {
  out = MakeWildInfo{};
  FileHandle file(wildcatDir + "MAKEWILD.DAT", kAccessRead, kDenyNone);
  if (!file.IsOpen()) return false;
  const int handle = file.handle();
  std::string head;
  if (!ReadBlock(handle, 0, kMakeWildHeadSize, head)) {
    return false;
  }
  std::string first = LengthPrefixedText(head, kSysopFirstNameOffset, kSysopFirstNameCapacity);
  std::string last = LengthPrefixedText(head, kSysopLastNameOffset, kSysopLastNameCapacity);
  // The blank is always inserted, so two empty names give " ".
  out.sysopName = first + " " + last;
  out.bbsName = LengthPrefixedText(head, kBbsNameOffset, kBbsNameCapacity);
  // The node-information directory is not examined: a failure leaves it
  // empty, and the NODEINFO.DAT read reports the problem.
  std::string dirBlock;
  if (ReadBlock(handle, kNodeInfoDirOffset, kNodeInfoDirBlock, dirBlock)) {
    out.nodeInfoDir = LengthPrefixedText(dirBlock, 0, kNodeInfoDirBlock - 1);
  }
  return file.Close();
}

bool ReadNodeCaller(const std::string& nodeInfoDir, long node, std::string& caller) {
  caller.clear();
  FileHandle file(nodeInfoDir + "NODEINFO.DAT", kAccessRead, kDenyNone);
  if (!file.IsOpen()) return false;
  const int handle = file.handle();
  std::string block;
  // A negative node is rejected before any seek. Node 3 seeks to 3 * 238 + 15 = 729.
  if (node < 0 || !ReadBlock(handle, node * kNodeInfoEntrySize + kNodeCallerOffset, kNodeCallerBlock, block)) {
    // No file call was made for a negative node, so the error number is set here for the caller to
    // report.
    if (node < 0) SetDosError(kErrInputPastEnd);
    return false;
  }
  caller = LengthPrefixedText(block, 0, kNodeCallerBlock - 1);
  return file.Close();
}

ConfReadStep ReadConferenceDir(const std::string& wildcatDir, long conference, std::string& dir) {
  dir.clear();
  FileHandle file(wildcatDir + "CONFDESC.DAT", kAccessRead, kDenyNone);
  if (!file.IsOpen()) return ConfReadStep::kOpen;
  const int handle = file.handle();
  std::string block;
  // Conference 2 reads 68 bytes at 2 * 600 + 451 = 1651.
  bool read = conference >= 0 &&
              ReadBlock(handle, conference * kConfRecordSize + kConfDisplayDirOffset,
                        kConfDisplayDirBlock, block);
  if (!read) {
    if (conference < 0) SetDosError(kErrInputPastEnd);
    return ConfReadStep::kRead;
  }
  dir = LengthPrefixedText(block, 0, kConfDisplayDirBlock - 1);
  return file.Close() ? ConfReadStep::kDone : ConfReadStep::kClose;
}

bool ReadConferenceNames(const std::string& wildcatDir, std::vector<std::string>& names) {
  return ReadRecordNames(wildcatDir + "CONFDESC.DAT", kConfRecordSize, kConfNameOffset, names);
}

bool ReadProfileNames(const std::string& wildcatDir, std::vector<std::string>& names) {
  return ReadRecordNames(wildcatDir + "SECLEVEL.DAT", kSecLevelRecordSize, kSecLevelNameOffset,
                         names);
}

bool ReadConferenceName(const std::string& wildcatDir, long conference, std::string& name) {
  name.clear();
  FileHandle file(wildcatDir + "CONFDESC.DAT", kAccessRead, kDenyNone);
  if (!file.IsOpen()) return false;
  std::string record;
  // The file is opened before the range check, so an open failure is reported ahead of a negative
  // conference.
  if (conference < 0) {
    SetDosError(kErrInputPastEnd);
    return false;
  }
  // Reading the whole record makes a conference whose record extends past the end of the file
  // fail.
  if (!ReadBlock(file.handle(), conference * kConfRecordSize, kConfRecordSize, record)) return false;
  name = LengthPrefixedText(record, static_cast<size_t>(kConfNameOffset),
                            static_cast<size_t>(kConfRecordSize - kConfNameOffset - 1));
  return file.Close();
}

bool ReadLogTail(const std::string& path, std::string& tail) {
  tail.clear();
  FileHandle file(path, kAccessRead, kDenyNone);
  if (!file.IsOpen()) return false;
  const int handle = file.handle();
  long length = FileLength(handle);
  bool read = false;
  if (length >= 0) {
    // A log of 50 bytes sets the error here without reading. A log of 1000 bytes is read from
    // offset 920.
    if (length < kLogTailSize) {
      // The position lies before the start of the file; the 80-byte read
      // from there finds too few bytes.
      SetDosError(kErrInputPastEnd);
    } else {
      read = ReadBlock(handle, length - kLogTailSize, kLogTailSize, tail);
    }
  }
  // A negative length leaves read false.
  if (!read) {
    return false;
  }
  return file.Close();
}

}  // namespace tal
