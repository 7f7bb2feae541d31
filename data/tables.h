// The dBASE fields of the system's tables and the files delivered with the
// system (written into the program directory at build time). The record
// strings and index keys themselves are laid out in data/records.h; the
// fields here follow from the same widths.
//
// DROPUSER.DBF: USERNAME C25, LASTDROP N5 (day number), DROPCTR C2.
//   DROPUSER.ORG is the same table, empty.
// TALLIVOS.DBF: PROFILE C10, DELETEAT C2, DISABLEAT C2, DROP01 ... DROP99
//   C34 (the action entry of each drop number).
// NODEMARK.DBF (10-byte record): flag, LOGSIZE N9; delivered with a blank
//   record for each node 1 to 999.
#pragma once

#include <string>
#include <vector>

#include "dbase/dbf.h"

namespace tal::tables {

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
