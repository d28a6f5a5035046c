#pragma once

#include <QString>

class QComboBox;

namespace korvel {

// "%Y-%m-%d  →  2026-12-16": a format with what it gives for the present moment; the bare
// format when it cannot be formatted.
QString format_with_example(const QString& format);

// The drop-down list of `combo` shows each offered format with its example beside it, while the
// items, the field and the setting keep the bare format.
void show_format_examples(QComboBox* combo);

} // namespace korvel
