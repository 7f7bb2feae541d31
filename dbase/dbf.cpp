/*
 * Checks field lists against dBASE III limits, decodes and verifies table headers, and writes the
 * header of a new empty table. ParseHeader is the reading path: it checks the fixed prefix, then
 * walks the 32-byte descriptors up to the 0x0D terminator, then checks that the field widths add
 * up to the record length and that the count fits the file size. CreateTable is the writing path:
 * CheckFields, then BuildHeader with count 0 dated today, then the end-of-file mark, written
 * through a DbFile.
 */
#include "dbase/dbf.h"

#include <ctime>
#include <string_view>

#include "dbase/bytes.h"
#include "dbase/dbase.h"
#include "dbase/dbfile.h"

namespace tal::dbf {

namespace {

// Widths dBASE III allows for each type.
bool WidthFits(char type, int length, int decimals) {
  // A field with more decimals than its width fails for every type, so N 5,2 fits and N 2,5 does
  // not.
  if (length < 1 || decimals < 0 || decimals > length) return false;
  switch (type) {
    case 'C': return length <= 254 && decimals == 0;
    case 'N':
    // F is held to the same limits as N.
    case 'F': return length <= 19;
    case 'L': return length == 1;
    case 'D': return length == 8;
    case 'M': return length == 10;
    default: return false;
  }
}

bool NameFits(std::string_view name) {
  if (name.empty() || name.size() > 10) return false;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    // Blanks, control bytes, DEL and every byte above 0x7E are refused, so a name with an embedded
    // space fails.
    if (u <= ' ' || u >= 0x7F) return false;
  }
  return true;
}

}  // namespace

int CheckFields(std::span<const Field> fields) {
  if (fields.empty() || fields.size() > kMaxFields) return kDbBadFieldDescriptor;
  // The count starts at 1 for the deletion flag: fields of widths 10 and 8 give 19.
  int length = 1;
  for (const Field& f : fields) {
    if (!NameFits(f.name) || !WidthFits(f.type, f.length, f.decimals)) return kDbBadFieldDescriptor;
    length += f.length;
  }
  return length <= kMaxRecordLength ? kDbOk : kDbBadFieldDescriptor;
}

int ParseHeader(std::span<const std::uint8_t> bytes, std::uint64_t fileSize, Header& header) {
  header = Header{};
  if (bytes.size() < static_cast<std::size_t>(kPrefixSize) + 1) return kDbNotATable;
  const std::uint8_t* p = bytes.data();
  if (p[kVersionOffset] != kVersion && p[kVersionOffset] != kVersionMemo) return kDbNotATable;
  const int month = p[kDateOffset + 1];
  const int day = p[kDateOffset + 2];
  // Only upper bounds are checked, so a zero month or day passes.
  if (month > 12 || day > 31) return kDbNotATable;
  const std::uint32_t count = bytes::Get32(p + kCountOffset);
  const int headerLength = bytes::Get16(p + kHeaderLengthOffset);
  const int recordLength = bytes::Get16(p + kRecordLengthOffset);
  // header.count is a signed 32-bit value, so any larger count is refused before it is narrowed.
  if (count > 0x7FFFFFFFu) return kDbTableSizeMismatch;
  // The smallest header is one descriptor plus the terminator (32 + 32 + 1 = 65); a record needs
  // the flag and at least one byte.
  if (headerLength < kPrefixSize + kDescriptorSize + 1 || recordLength < 2) return kDbNotATable;
  if (static_cast<std::uint64_t>(headerLength) > fileSize) return kDbTableSizeMismatch;
  if (bytes.size() < static_cast<std::size_t>(headerLength)) return kDbTableSizeMismatch;

  // Descriptors run up to the 0x0D terminator, which must lie inside the header.
  int width = 1;
  int offset = kPrefixSize;
  for (;;) {
    if (offset >= headerLength) return kDbBadFieldDescriptor;
    if (p[offset] == kDescriptorEnd) break;
    // Each descriptor must leave room for at least the terminator after it.
    if (offset + kDescriptorSize + 1 > headerLength) return kDbBadFieldDescriptor;
    if (header.fields.size() >= kMaxFields) return kDbBadFieldDescriptor;
    const std::uint8_t* d = p + offset;
    Field f;
    int n = 0;
    while (n < kNameSize && d[kNameOffset + n] != 0) ++n;
    // Eleven non-NUL name bytes leave no terminator inside the name slot.
    if (n == kNameSize) return kDbBadFieldDescriptor;
    f.name.assign(reinterpret_cast<const char*>(d + kNameOffset), static_cast<std::size_t>(n));
    f.type = static_cast<char>(d[kTypeOffset]);
    f.length = d[kFieldLengthOffset];
    f.decimals = d[kDecimalsOffset];
    if (!NameFits(f.name)) return kDbBadFieldDescriptor;
    // Readers disagree on wide character fields; dBASE III keeps to 254.
    if (!WidthFits(f.type, f.length, f.decimals) &&
        !(f.type == 'C' && f.length == 255 && f.decimals == 0)) {
      return kDbBadFieldDescriptor;
    }
    width += f.length;
    header.fields.push_back(std::move(f));
    offset += kDescriptorSize;
  }
  // The widths must match the stored record length exactly: fields of 10 and 8 need 19.
  if (header.fields.empty() || width != recordLength) return kDbBadFieldDescriptor;

  const std::uint64_t expected =
      static_cast<std::uint64_t>(headerLength) + static_cast<std::uint64_t>(count) * recordLength;
  // The end-of-file mark is optional; anything else after the records, or a
  // file too short for them, means the count disagrees with the file.
  if (fileSize < expected || fileSize > expected + 1) return kDbTableSizeMismatch;
  header.count = static_cast<std::int32_t>(count);
  header.headerLength = headerLength;
  header.recordLength = recordLength;
  return kDbOk;
}

std::vector<std::uint8_t> BuildHeader(std::span<const Field> fields, std::int32_t count,
                                      int year, int month, int day) {
  // Two fields give 32 + 64 + 1 = 97 bytes.
  const int headerLength = kPrefixSize + kDescriptorSize * static_cast<int>(fields.size()) + 1;
  int recordLength = 1;
  for (const Field& f : fields) recordLength += f.length;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(headerLength), 0);
  std::uint8_t* p = out.data();
  p[kVersionOffset] = kVersion;
  p[kDateOffset] = static_cast<std::uint8_t>(year % 100);
  p[kDateOffset + 1] = static_cast<std::uint8_t>(month);
  p[kDateOffset + 2] = static_cast<std::uint8_t>(day);
  bytes::Put32(p + kCountOffset, static_cast<std::uint32_t>(count));
  bytes::Put16(p + kHeaderLengthOffset, static_cast<std::uint32_t>(headerLength));
  bytes::Put16(p + kRecordLengthOffset, static_cast<std::uint32_t>(recordLength));
  int offset = kPrefixSize;
  for (const Field& f : fields) {
    std::uint8_t* d = p + offset;
    // Names longer than 10 characters are cut; the zero-filled vector supplies the NUL padding and
    // the zero reserved bytes.
    for (std::size_t i = 0; i < f.name.size() && i < 10; ++i) {
      d[kNameOffset + i] = static_cast<std::uint8_t>(f.name[i]);
    }
    d[kTypeOffset] = static_cast<std::uint8_t>(f.type);
    d[kFieldLengthOffset] = static_cast<std::uint8_t>(f.length);
    d[kDecimalsOffset] = static_cast<std::uint8_t>(f.decimals);
    offset += kDescriptorSize;
  }
  p[offset] = kDescriptorEnd;
  return out;
}

void Today(int& year, int& month, int& day) {
  const std::time_t now = std::time(nullptr);
  std::tm tm {};
  localtime_r(&now, &tm);
  year = tm.tm_year + 1900;
  month = tm.tm_mon + 1;
  day = tm.tm_mday;
}

int CreateTable(const std::string& fileName, std::span<const Field> fields) {
  if (int rc = CheckFields(fields); rc != kDbOk) return rc;
  int year = 0, month = 0, day = 0;
  Today(year, month, day);
  std::vector<std::uint8_t> bytes = BuildHeader(fields, 0, year, month, day);
  bytes.push_back(kEndOfFile);
  DbFile file;
  if (int rc = file.Create(fileName); rc != kDbOk) return rc;
  // Create keeps an existing file's contents, so this drops them before the new header goes in at
  // offset 0.
  if (int rc = file.Truncate(0); rc != kDbOk) return rc;
  if (int rc = file.WriteAt(0, bytes.data(), bytes.size()); rc != kDbOk) return rc;
  // The close status is returned so that a failing close reports kDbWriteError; on the earlier
  // returns the DbFile destructor closes the descriptor.
  return file.Close();
}

}  // namespace tal::dbf
