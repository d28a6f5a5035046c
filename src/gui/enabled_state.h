#pragma once

#include <QList>

#include <functional>

class QWidget;

namespace korvel {

class SettingVar;

// Whether a check-box setting is on.
bool setting_is_on(const SettingVar& var);

// Keeps `controls` enabled exactly while `counts` says they do something, asked again after
// every write of `vars` (a control, a preset or the state file may write them).
void enable_while(const QList<QWidget*>& controls, const QList<SettingVar*>& vars,
                  const std::function<bool()>& counts);

} // namespace korvel
