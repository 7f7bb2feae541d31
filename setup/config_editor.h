#pragma once
namespace tal {
class SetupApp;
void EditConfiguration(SetupApp& app);
}  // namespace tal
