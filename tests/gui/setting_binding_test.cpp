// Choice settings bound to radio buttons and combo boxes, driven through the real widgets.
#include "gui/setting_binding.h"

#include "gui/stamp_frames.h"

#include "support/test_support.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

// Lists the entries in index order, so one comparison checks the labels, their order and their
// number.
QStringList items_of(const QComboBox& combo) {
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    return items;
}

// Both buttons stand for one setting, so each change is checked on both: one must become checked
// and the other unchecked, whether the change starts at the widget or at the setting.
TEST(ChoiceRadios, AClickWritesTheChoiceAndTheSettingChecksItsButton) {
    Settings settings;
    QWidget parent;
    auto* soft = new QRadioButton(u"soft"_s, &parent);
    auto* burn = new QRadioButton(u"burn"_s, &parent);
    const ChoiceVar<OutputMode> mode(settings.var_output_mode);
    bind_radio(soft, mode, OutputMode::SoftSubtitle);
    bind_radio(burn, mode, OutputMode::BurnIn);
    parent.show();
    EXPECT_FALSE(soft->isChecked());
    EXPECT_TRUE(burn->isChecked()); // the default

    QTest::mouseClick(soft, Qt::LeftButton);
    EXPECT_EQ(mode.get(), OutputMode::SoftSubtitle);
    // The setting stores the label text and not the button's caption, which is "soft" here.
    EXPECT_EQ(settings.var_output_mode.text(), u"内封 MKV（ASS）"_s);
    EXPECT_TRUE(soft->isChecked());
    EXPECT_FALSE(burn->isChecked());

    mode.set(OutputMode::BurnIn);
    EXPECT_TRUE(burn->isChecked());
    EXPECT_FALSE(soft->isChecked());

    // None of the labels: refused, the button stays.
    EXPECT_THROW(settings.var_output_mode.set(u"MKV"_s), SettingReadError);
    EXPECT_FALSE(soft->isChecked());
    EXPECT_TRUE(burn->isChecked());
}

// The box opens on 右下, so one press of the Down key moves to the next label, 居中, and must write
// it. A text that is none of the labels throws and leaves the index where it was.
TEST(ChoiceCombo, OffersTheLabelsWritesTheChosenOneAndFollowsTheSetting) {
    Settings settings;
    auto combo = std::make_unique<QComboBox>();
    const ChoiceVar<PositionPreset> pos(settings.pos_time);
    bind_combo(combo.get(), pos);
    combo->show();
    EXPECT_EQ(items_of(*combo), choice_label_list<PositionPreset>());
    EXPECT_EQ(combo->currentText(), u"右下"_s);

    QTest::keyClick(combo.get(), Qt::Key_Down);
    EXPECT_EQ(pos.get(), PositionPreset::Centre);
    EXPECT_EQ(settings.pos_time.text(), u"居中"_s);

    pos.set(PositionPreset::TopLeft);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_THROW(settings.pos_time.set(u"中间"_s), SettingReadError);
    EXPECT_EQ(combo->currentIndex(), 0);
}

TEST(StampPanel, ChoiceControlsShowTheLabelsAndWriteTheChoices) {
    Settings settings;
    int changes = 0;
    // The callback holds a reference to the counter, which is declared before the panel and so
    // outlives it.
    StampPanel panel(settings, {u"系统默认"_s}, [&] { ++changes; });
    panel.show();
    EXPECT_EQ(items_of(*panel.style->cbo_pos), choice_label_list<PositionPreset>());

    // A button's caption may say more than the label its setting stores: the MKV row shows a
    // recommendation after the dash but stores only 内封 MKV（ASS）.
    struct RadioCase {
        QString text;
        SettingVar* var;
        QString stored;
    };
    const RadioCase cases[] = {
        {u"固定起点"_s, &settings.var_mode, u"固定起点"_s},
        {u"TXT 指定"_s, &settings.var_mode, u"TXT 指定"_s},
        {u"静态时间"_s, &settings.var_time_kind, u"静态时间"_s},
        {u"内封 MKV（ASS）— 速度最快，效果最好（推荐）"_s, &settings.var_output_mode,
         u"内封 MKV（ASS）"_s},
    };
    for (const RadioCase& c : cases) {
        QRadioButton* radio = nullptr;
        for (QRadioButton* candidate : panel.findChildren<QRadioButton*>())
            if (candidate->text() == c.text)
                radio = candidate;
        ASSERT_NE(radio, nullptr) << c.text.toStdString();
        // The count is taken just before the click, so calls made while the panel was built or by
        // earlier rows do not matter: one click must report exactly one change.
        const int before = changes;
        QTest::mouseClick(radio, Qt::LeftButton);
        EXPECT_EQ(c.var->text(), c.stored);
        EXPECT_TRUE(radio->isChecked());
        EXPECT_EQ(changes, before + 1);
    }
}

TEST(StampPanel, TheFontEmbeddingBoxIsOnByDefaultAndWritesItsSetting) {
    Settings settings;
    StampPanel panel(settings, {u"系统默认"_s}, {});
    panel.show();
    QCheckBox* box = panel.output_mode->chk_embed_font;
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(box->toolTip().isEmpty());
    // Only a soft subtitle carries a font.
    EXPECT_FALSE(box->isEnabled());
    // The output mode is changed through the setting and not a button, so the box must follow the
    // setting itself to become enabled. A disabled box would ignore the click below.
    ChoiceVar<OutputMode>(settings.var_output_mode).set(OutputMode::SoftSubtitle);
    ASSERT_TRUE(box->isEnabled());
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(settings.var_embed_font.get_bool());
    settings.var_embed_font.set(u"1"_s);
    EXPECT_TRUE(box->isChecked());
}

} // namespace
