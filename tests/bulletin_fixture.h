// Program directories for the bulletin tests, benchmark and end-to-end run:
// a Wildcat directory with WILDCAT.EXE and MAKEWILD.DAT, a configuration
// and a drop table with both of its indexes.
#pragma once

#include <string>
#include <vector>

namespace bulletin_fixture {

// One DROPUSER.DBF record. The day is stored right-aligned in 5 characters.
struct Drop {
  std::string name;
  std::string count;  // the two stored characters, e.g. "07"
  long day = 0;
  bool deleted = false;
};

struct Board {
  std::string bbsName = "Sunrise Point BBS";
  int nameLength = -1;          // the MAKEWILD.DAT length byte; -1 = the name's length
  std::string pagesField = "1  ";  // configuration positions 220-222
  std::string resetDays = " 90";   // configuration positions 217-219
  bool network = false;
  std::string bulletinName = "BULL1.BBS";  // in the Wildcat directory's BULLET/
};

// The record string of a drop: flag, 25-character name, 5-character day,
// 2-character count.
std::string DropRecord(const Drop& drop);

// Writes wildcatDir (WILDCAT.EXE, MAKEWILD.DAT, BULLET/) and, in programDir,
// TALLIVOS.CFG. Both directories end in "/" and must exist. The bulletin
// path written is wildcatDir + "BULLET/" + board.bulletinName.
bool WriteBoard(const std::string& programDir, const std::string& wildcatDir, const Board& board,
                std::string& problem);

// Writes the empty delivered tables into programDir (as the install does).
bool WriteEmptyTables(const std::string& programDir, std::string& problem);

// Appends the drops to programDir's DROPUSER.DBF and adds their keys to
// DROPUSER.NDX and DRPCOUNT.NDX (deleted records keep their keys, as after a
// deletion made outside the system).
bool AddDrops(const std::string& programDir, const std::vector<Drop>& drops, std::string& problem);

// Adds a DRPCOUNT.NDX key that points at a record number the table lacks.
bool AddDanglingKey(const std::string& programDir, const std::string& key, int recordNumber,
                    std::string& problem);

// The bulletin path WriteBoard configures.
std::string BulletinPath(const std::string& wildcatDir, const Board& board);

}  // namespace bulletin_fixture
