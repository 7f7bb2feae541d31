// The layer's error number and the two tables behind it: condition code to
// error number, and error number to text. Internal to the file layer.
#pragma once

#include <string>

namespace tal {

// Condition codes the layer raises itself (the DOS error codes 0-18 keep
// their DOS meaning).
inline constexpr int kCondUndefined = 1;
inline constexpr int kCondFileNotFound = 2;
inline constexpr int kCondPathNotFound = 3;
inline constexpr int kCondAccessDenied = 5;
inline constexpr int kCondBadHandle = 6;
inline constexpr int kCondNoMoreFiles = 18;
inline constexpr int kCondBadName = 19;
inline constexpr int kCondShortWrite = 21;
inline constexpr int kCondCreateNoFile = 22;
inline constexpr int kCondShortRead = 23;
inline constexpr int kCondBadParameter = 26;
inline constexpr int kCondBufferTooSmall = 27;
inline constexpr int kCondReadOnly = 32;

// The error number for a condition code; codes above 33 count as 33.
int ErrorNumberForCondition(int condition);
// Sets the error number from a condition code.
void SetCondition(int condition);
// The condition code for a Linux errno value. path, when given, is the name
// the failing call used: a missing entry whose directory is missing too is
// "path not found" rather than "file not found".
int ConditionForErrno(int err, const std::string& path = "");

}  // namespace tal
