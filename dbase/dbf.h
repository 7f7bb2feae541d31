// The dBASE III table file (.DBF): header, field descriptors, records, mark.
//
// | Offset            | Size      | Content                                              |
// |-------------------|-----------|------------------------------------------------------|
// | 0                 | 1         | version 0x03 (0x83 with memo fields, read alike)     |
// | 1                 | 3         | date of last update: YY (year - 1900 mod 100), MM, DD|
// | 4                 | 4         | number of records                                    |
// | 8                 | 2         | header length = 32 + 32 * fields + 1                 |
// | 10                | 2         | record length = 1 + sum of field widths              |
// | 12                | 20        | reserved, 0                                          |
// | 32                | 32 * n    | field descriptors (below)                            |
// | 32 + 32 * n       | 1         | 0x0D, end of the descriptors                         |
// | header length     | count*len | records: flag (' ' live, '*' deleted), fields        |
// | end               | 1         | 0x1A end-of-file mark                                |
//
// Field descriptor, 32 bytes:
//
// | Offset | Size | Content                                  |
// |--------|------|------------------------------------------|
// | 0      | 11   | name, NUL-padded, 1-10 characters        |
// | 11     | 1    | type: C, N, L, D, M (F read as N)        |
// | 12     | 4    | data address, 0 (ignored when read)      |
// | 16     | 1    | length                                   |
// | 17     | 1    | decimals                                 |
// | 18     | 14   | reserved, 0                              |
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tal::dbf {

inline constexpr int kVersionOffset = 0;
inline constexpr int kDateOffset = 1;
inline constexpr int kCountOffset = 4;
inline constexpr int kHeaderLengthOffset = 8;
inline constexpr int kRecordLengthOffset = 10;
inline constexpr int kPrefixSize = 32;
inline constexpr int kDescriptorSize = 32;
inline constexpr int kNameOffset = 0;
inline constexpr int kNameSize = 11;
inline constexpr int kTypeOffset = 11;
inline constexpr int kFieldLengthOffset = 16;
inline constexpr int kDecimalsOffset = 17;

inline constexpr std::uint8_t kVersion = 0x03;
inline constexpr std::uint8_t kVersionMemo = 0x83;
inline constexpr std::uint8_t kDescriptorEnd = 0x0D;
inline constexpr std::uint8_t kEndOfFile = 0x1A;
inline constexpr int kMaxFields = 128;
inline constexpr int kMaxRecordLength = 4000;

struct Field {
  std::string name;   // 1-10 characters
  char type = 'C';
  int length = 1;
  int decimals = 0;
};

struct Header {
  std::int32_t count = 0;
  int headerLength = 0;
  int recordLength = 0;
  std::vector<Field> fields;
};

// Checks and decodes a table header. bytes holds at least the first
// headerLength bytes of the file when available (fewer for a short file);
// fileSize is the size of the whole file. Returns a layer status:
// kDbNotATable, kDbBadFieldDescriptor, kDbTableSizeMismatch.
int ParseHeader(std::span<const std::uint8_t> bytes, std::uint64_t fileSize, Header& header);

// The header bytes (prefix, descriptors, terminator) of a table with these
// fields and count, dated year/month/day. Pre: the fields pass CheckFields.
std::vector<std::uint8_t> BuildHeader(std::span<const Field> fields, std::int32_t count,
                                      int year, int month, int day);

// kDbOk, or kDbBadFieldDescriptor when a field breaks dBASE III's limits.
int CheckFields(std::span<const Field> fields);

// Writes a new empty table (header and end-of-file mark), dated today.
int CreateTable(const std::string& fileName, std::span<const Field> fields);

// Today's date as dBASE stores it (local time).
void Today(int& year, int& month, int& day);

}  // namespace tal::dbf
