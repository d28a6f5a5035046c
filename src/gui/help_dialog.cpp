/*
 * Builds the help as one HTML string and shows it in a dialog with a close button. help_html puts
 * the fixed steps first and then a table with one row for each command it is given, so the keys
 * shown are those the caller passes in.
 */
#include "gui/help_dialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

constexpr QSize HELP_SIZE_PX(640, 560);

// This is HTML, so a literal ampersand is written as an entity. The adjacent literals join without
// a break, even where one ends inside a closing tag.
constexpr char16_t STEPS[] =
    u"<h3>使用步骤</h3>"
    u"<ol>"
    u"<li><b>添加视频</b>：点“添加文件”或“添加文件夹”，或把文件、文件夹拖到列表上"
    u"（支持 .mp4、.mov、.mkv、.avi）。不是可读视频的文件会在列表中标出。选中行后按 Delete"
    u"或用右键菜单“移除所选”移除。</li>"
    u"<li><b>排列顺序</b>：列表的顺序就是处理的顺序，也是链式顺延时各段时间接续的顺序。"
    u"可用“上移”“下移”、拖动行或两个排序按钮调整。</li>"
    u"<li><b>输出文件夹</b>：未指定时，添加视频后自动设为“源文件夹名_TS”；也可以点"
    u"“选择输出文件夹”或直接输入。文件夹在开始处理时创建。</li>"
    u"<li><b>起始时间</b>：在“批量模式 &amp; 起始/间隔”中选择时间的来源：链式顺延、固定起点、"
    u"TXT 指定或文件时间。列表会显示每个视频的时长、开始、来源、结束和与上一段的间隔。"
    u"双击“开始”单元格（或按 F2）可为单个视频手动输入开始时间。</li>"
    u"<li><b>样式与位置</"
    u"b>：设置时间格式、位置、字体、字号和颜色。预览窗口（Ctrl+P）显示视频的首帧，"
    u"时间戳与输出中的完全一致；可以拖动时间戳或输入坐标来调整位置。</li>"
    u"<li><b>输出模式</b>：内封 MKV（软字幕，不重新编码，速度快）或硬字幕（烧录进画面，"
    u"需要重新编码）。</li>"
    u"<li><b>开始处理</b>：先检查输入，已存在的输出文件会先询问是否覆盖。处理中可以取消（按 Esc "
    u"时会先确认）；"
    u"勾选“出错后继续”时，某个文件失败后仍处理其余文件；“重试失败项”只处理未完成的文件。"
    u"全部完成后会打开输出文件夹。</li>"
    u"</ol>"
    u"<p>同样的处理也可以用命令行程序 "
    u"korvel-stamp-cli 完成（korvel-stamp-cli --help 查看用法）。</p>";

} // namespace

QString help_html(const QList<CommandKey>& keys) {
    QString html = QString::fromUtf16(STEPS) + u"<h3>快捷键</h3><table cellspacing=\"0\" "
                                               u"cellpadding=\"3\">"_s;
    // Escaping keeps characters such as "<" in a command or key from being read as markup. The
    // two-argument arg fills both places in one pass, so a "%2" inside a command's name is left
    // alone.
    for (const CommandKey& key : keys)
        html += u"<tr><td>%1</td><td>%2</td></tr>"_s.arg(
            key.command.toHtmlEscaped(),
            key.key.toString(QKeySequence::NativeText).toHtmlEscaped());
    return html + u"</table>"_s;
}

// No modality is set here: opened with show(), the dialog leaves the other windows usable, while
// exec() would block them.
HelpDialog::HelpDialog(QWidget* parent, const QList<CommandKey>& keys) : QDialog(parent) {
    setWindowTitle(u"使用说明"_s);
    resize(HELP_SIZE_PX);
    auto* column = new QVBoxLayout(this);
    text = new QTextBrowser;
    text->setAccessibleName(u"使用说明"_s);
    // A click on a link must not make the browser leave the help text.
    text->setOpenLinks(false);
    text->setHtml(help_html(keys));
    column->addWidget(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btn_close = new QPushButton(u"关闭"_s);
    btn_close->setDefault(true);
    connect(btn_close, &QPushButton::clicked, this, &QDialog::close);
    buttons->addWidget(btn_close);
    column->addLayout(buttons);
}

} // namespace korvel
