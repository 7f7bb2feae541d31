// The layouts of the system's tables and indexes, and the files delivered
// with the system (written into the program directory at build time).
//
// DROPUSER.DBF (33-byte record): flag, USERNAME C25, LASTDROP N5 (day number),
//   DROPCTR C2. DROPUSER.ORG is the same table, empty.
// DROPUSER.NDX: "UserName", 25.   DRPCOUNT.NDX: "Dropctr+UserName", 27.
// TALLIVOS.DBF (3381-byte record): flag, PROFILE C10, DELETEAT C2,
//   DISABLEAT C2, DROP01 ... DROP99 C34 (the action entry of each drop number).
// TALLIVOS.NDX: "Profile", 10.
// NODEMARK.DBF (10-byte record): flag, LOGSIZE N9; delivered with a blank
//   record for each node 1 to 999.
#pragma once

#include <string>
#include <vector>

#include "dbase/dbf.h"

namespace tal::tables {

inline constexpr int kDropUserRecordLength = 33;
inline constexpr int kProfileRecordLength = 3381;
inline constexpr int kNodeMarkRecordLength = 10;
inline constexpr int kDeliveredNodes = 999;

inline constexpr const char* kDropUserNameExpression = "UserName";
inline constexpr int kDropUserNameKeyLength = 25;
inline constexpr const char* kDropCountExpression = "Dropctr+UserName";
inline constexpr int kDropCountKeyLength = 27;
inline constexpr const char* kProfileExpression = "Profile";
inline constexpr int kProfileKeyLength = 10;

std::vector<dbf::Field> DropUserFields();
std::vector<dbf::Field> ProfileFields();
std::vector<dbf::Field> NodeMarkFields();

// The names of the delivered files, in the order WriteDelivered writes them.
std::vector<std::string> DeliveredFileNames();

// Writes every delivered file into dir (which ends in "/"). False when a
// step fails, with the file it failed on in file and the table layer's
// status in status.
bool WriteDelivered(const std::string& dir, std::string& file, int& status);

}  // namespace tal::tables
