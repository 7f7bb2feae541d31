/*
 * Converts DROPHIST.DBF records between the record string and HistoryRecord, builds the stored
 * forms of call values, and creates the empty table. Every offset and width comes from
 * kHistoryFields, so the table layout is defined in one place. Parse and Compose reach the members
 * through pointer arrays in kHistoryFields order, so both arrays must list the members in that
 * same order.
 */
#include "data/history.h"

#include "dos/dates.h"
#include "dos/strings.h"

namespace tal {
namespace {

// field = the width characters at offset, blanks past the end of record.
void AssignField(std::string& field, std::string_view record, std::size_t offset,
                 std::size_t width) {
  // An offset at or past the end gives an empty field that resize fills with blanks; a record that
  // ends inside a field keeps the bytes it has.
  field.assign(offset < record.size() ? record.substr(offset, width) : std::string_view());
  field.resize(width, ' ');
}

}  // namespace

bool HistoryRecord::Parse(std::string_view record, HistoryRecord& out) {
  out.flag = record.empty() ? ' ' : record[0];
  std::string* const fields[] = {&out.userName, &out.callDate,  &out.callTime, &out.node,
                                 &out.dropped,  &out.dropCount, &out.profile,  &out.actions};
  // Keeps the pointer array and the field table the same length.
  static_assert(std::size(fields) == kHistoryFields.size());
  for (std::size_t i = 0; i < kHistoryFields.size(); ++i) {
    AssignField(*fields[i], record, kHistoryFields[i].offset, kHistoryFields[i].width);
  }
  // All fields are filled even for a short record; only the result reports it.
  return record.size() >= kHistoryRecordLength;
}

std::string HistoryRecord::Compose() const {
  const std::string* const fields[] = {&userName, &callDate,  &callTime, &node,
                                       &dropped,  &dropCount, &profile,  &actions};
  // The flag comes first, then each field padded or cut to its width, so the result is always 118
  // bytes.
  std::string record(1, flag);
  record.reserve(kHistoryRecordLength);
  for (std::size_t i = 0; i < kHistoryFields.size(); ++i) {
    record += PadRight(*fields[i], kHistoryFields[i].width);
  }
  return record;
}

std::string HistoryRecord::CallDateField(int day) {
  const std::string date = NumToDate(day);  // "MM-DD-YYYY"
  // NumToDate's result is taken as failed when it begins with '%'.
  if (date[0] == '%') return std::string(kHistoryCallDateWidth, ' ');
  // Reorders "MM-DD-YYYY" into "YYYYMMDD": "03-15-1994" gives "19940315".
  return date.substr(6, 4) + date.substr(0, 2) + date.substr(3, 2);
}

std::string HistoryRecord::CallTimeField(int second) {
  if (second < 0 || second >= 86400) return std::string(kHistoryCallTimeWidth, ' ');
  // Splits the seconds into hours, minutes and seconds: 45296 gives 12, 34 and 56, composed as
  // "12:34:56".
  const int parts[] = {second / 3600, second / 60 % 60, second % 60};
  std::string text;
  for (int part : parts) {
    if (!text.empty()) text += ':';
    // Every part is below 100 here, so two digit characters are enough.
    text += static_cast<char>('0' + part / 10);
    text += static_cast<char>('0' + part % 10);
  }
  return text;
}

std::string HistoryRecord::NodeField(int node) { return RightAligned(node, kHistoryNodeWidth); }

std::string HistoryRecord::DroppedField(bool dropped) { return dropped ? "T" : "F"; }

std::string HistoryRecord::DropCountField(int count) {
  return RightAligned(count, kHistoryDropCountWidth);
}

std::string HistoryRecord::ActionsField(std::span<const std::string> words) {
  std::string text;
  for (const std::string& word : words) {
    // Empty words are skipped so that no double blanks appear.
    if (word.empty()) continue;
    if (!text.empty()) text += ' ';
    text += word;
  }
  return text;
}

std::vector<dbf::Field> HistoryFields() {
  std::vector<dbf::Field> fields;
  for (const HistoryField& field : kHistoryFields) {
    // Each field is created with 0 decimals.
    fields.push_back({field.name, field.type, static_cast<int>(field.width), 0});
  }
  return fields;
}

int CreateHistoryTable(const std::string& fileName) {
  return dbf::CreateTable(fileName, HistoryFields());
}

}  // namespace tal
