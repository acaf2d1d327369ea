// The record property page on a real sheet under a virtual display: a
// schedule record spread over two pages, every exchange kind loaded into
// its control and saved back, refused pairings left alone, the minimum
// length of an edit failing the page, and edits kept within the column.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/datectrl.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>

#include <cstring>

#include "common/timestamp.h"
#include "dbclient/schema_records.h"
#include "dbclient/db_utils.h"
#include "dbclient/schema_tables.h"
#include "dbclientui/sql_property_page.h"
#include "support/scoped_time_zone.h"
#include "support/gui_support.h"
#include "platform/message_box.h"
#include "ui/wx_small_controls.h"

namespace {

// The template id decides which page a node belongs to: both pages get the same nodes, and each
// moves only the columns whose node carries its own id.
constexpr UINT IDD_SCHEDULE_MAIN = 7001;
constexpr UINT IDD_SCHEDULE_MORE = 7002;
enum : int {
    IDC_OCCURRENCE = 7101,  // kind 0
    IDC_KIND_TEXT,          // kind 1
    IDC_SITE,               // kind 2
    IDC_RUNS,               // kind 3
    IDC_STARTS,             // kind 4
    IDC_EVENT,              // kind 5
    IDC_TEXT_LIST,          // kind 6
    IDC_SYSTEM,             // kind 7
    IDC_ENDS,               // kind 8
    // The node names only the first button. The column holds the position within the group, 0 to
    // 2, so the three ids are kept in a row.
    IDC_FREQUENCY,          // kind 9, three buttons
    IDC_FREQUENCY_2,
    IDC_FREQUENCY_3,
    IDC_ONCE_AT,            // kind 10
    IDC_NAME,               // kind 11
    IDC_WRONG_DATE,         // kind 0 on a datetime column
    IDC_WRONG_TEXT,         // kind 11 on an int column
    IDC_MORE,               // on the other page
};

// The column index of a schedule column by name.
int Column(const char* name)
{
    for (int i = 0; ScheduleFixedRecordTable[i].name; ++i)
        if (std::strcmp(ScheduleFixedRecordTable[i].name, name) == 0) return i;
    // The failure is recorded but the test goes on with column 0, so a misspelt name would bind
    // the first column by mistake; look for this message first.
    ADD_FAILURE() << name;
    return 0;
}

// The nodes run parallel to the schedule's columns: node i describes column i. Entries that Bind
// does not touch stay zero and bind no control. The array must reach past the highest column index
// in use.
struct GuiNodes {
    tagKPXGUIDATANODE nodes[36] = {};
    void Bind(const char* column, int id, int kind, UINT page = IDD_SCHEDULE_MAIN, int extra = 0)
    {
        // The extra value matters to an edit, where it is the least number of characters accepted.
        nodes[Column(column)] = {id, int32_t(page), kind, extra};
    }
};

// Binds one column to each kind and adds three pairings that must do nothing: a date bound to a
// combo position, an integer bound to an edit, and a kind number that does not exist.
GuiNodes ScheduleNodes()
{
    GuiNodes g;
    g.Bind("OccuranceType", IDC_OCCURRENCE, KPXGUI_COMBO_INDEX);
    g.Bind("StringData2", IDC_KIND_TEXT, KPXGUI_COMBO_STRING);
    g.Bind("P_Site", IDC_SITE, KPXGUI_COMBO_ITEMDATA);
    g.Bind("HowManyRunsType", IDC_RUNS, KPXGUI_CHECK);
    g.Bind("DurationStartingDate", IDC_STARTS, KPXGUI_DATETIME);
    g.Bind("EventType", IDC_EVENT, KPXGUI_LIST_INDEX);
    g.Bind("StringData3", IDC_TEXT_LIST, KPXGUI_LIST_STRING);
    g.Bind("InProgressOnSystemPointer", IDC_SYSTEM, KPXGUI_LIST_ITEMDATA);
    g.Bind("DurationEndingDate", IDC_ENDS, KPXGUI_DATETIME2);
    g.Bind("DailyFrequencyType", IDC_FREQUENCY, KPXGUI_RADIO);
    g.Bind("DailyOccursOnceAt", IDC_ONCE_AT, KPXGUI_SLIDER);
    // The minimum of 1 means that an empty or blank name is refused when the page is saved.
    g.Bind("StringData1", IDC_NAME, KPXGUI_EDIT, IDD_SCHEDULE_MAIN, 1);
    g.Bind("WillRunNextAt", IDC_WRONG_DATE, KPXGUI_COMBO_INDEX);
    g.Bind("IntData1", IDC_WRONG_TEXT, KPXGUI_EDIT);
    g.Bind("SmallIntData1", IDC_MORE, KPXGUI_SLIDER, IDD_SCHEDULE_MORE);
    // The control exists only on the other page while this node names the main one, and its kind
    // is unknown, so the column must keep its 6 throughout.
    g.Bind("SmallIntData2", IDC_MORE, 12);  // an unknown kind
    return g;
}

_ScheduleFixedRecord ScheduleRecord()
{
    _ScheduleFixedRecord s;
    // Clearing the whole record, padding included, lets tests compare two records byte by byte.
    std::memset(static_cast<void*>(&s), 0, sizeof s);
    s.OccuranceType = 1;
    std::strcpy(s.StringData2, "Beta");
    // This is item data and not a position: 20 belongs to "South", the second entry. The 300
    // further down likewise belongs to the second entry of its list.
    s.P_Site = 20;
    s.HowManyRunsType = 1;
    s.DurationStartingDate = {2026, 3, 8, 9, 15, 0, 0};
    s.EventType = 2;
    std::strcpy(s.StringData3, "Third");
    s.InProgressOnSystemPointer = 300;
    s.DurationEndingDate = {2026, 12, 19, 17, 45, 30, 0};
    s.DailyFrequencyType = 2;
    s.DailyOccursOnceAt = 1230;
    std::strcpy(s.StringData1, "Nightly purge");
    // Each field has a different value, so a write to any part of this date would show in the
    // comparison.
    s.WillRunNextAt = {2027, 1, 2, 3, 4, 5, 6};
    s.IntData1 = 77;
    s.SmallIntData1 = 5;
    s.SmallIntData2 = 6;
    return s;
}

// The main page of the schedule, with one control of every kind.
class SchedulePage : public CSQLPropertyPage {
public:
    explicit SchedulePage(UINT templateId) : CSQLPropertyPage(templateId, 0) {}

protected:
    // One class serves both templates. The id picks the controls, and the page with the single
    // slider returns before the main page's controls are built.
    void BuildTemplate() override
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        auto add = [&](wxWindow* w) { sizer->Add(w, 0, wxEXPAND | wxALL, 2); };
        if (GetTemplateId() == IDD_SCHEDULE_MORE) {
            add(new wxSlider(this, IDC_MORE, 0, 0, 100));
            SetSizer(sizer);
            return;
        }
        auto* occurrence = new CKPXComboBox(this, IDC_OCCURRENCE);
        for (const char* t : {"Daily", "Weekly", "Monthly"}) occurrence->Append(t);
        add(occurrence);
        auto* kind = new CKPXComboBox(this, IDC_KIND_TEXT);
        // The last text has 40 characters, while the column holds 30 and the closing null, so
        // choosing it tests the cut.
        for (const char* t : {"Alpha", "Beta", "A text far longer than thirty characters"}) kind->Append(t);
        add(kind);
        auto* site = new CKPXComboBox(this, IDC_SITE);
        // The first argument is the value the record stores and the text is only what the user
        // sees. The values differ from the positions, so mixing up the two would fail the test.
        site->AddStringPlus(10, "North", 0);
        site->AddStringPlus(20, "South", 0);
        site->AddStringPlus(30, "East", 0);
        add(site);
        add(new wxCheckBox(this, IDC_RUNS, "Runs"));
        add(new wxDatePickerCtrl(this, IDC_STARTS));
        auto* event = new wxListBox(this, IDC_EVENT);
        for (const char* t : {"Purge", "Archive", "Report"}) event->Append(t);
        add(event);
        auto* texts = new wxListBox(this, IDC_TEXT_LIST);
        for (const char* t : {"First", "Second", "Third"}) texts->Append(t);
        add(texts);
        auto* system = new CKPXListBox(this, IDC_SYSTEM);
        system->AddStringPlus(100, "One", 0);
        system->AddStringPlus(300, "Three", 0);
        add(system);
        add(new wxTimePickerCtrl(this, IDC_ENDS));
        // wxRB_GROUP starts a new group, and the two buttons after it join because they lack the
        // flag. Setting one therefore clears the others.
        add(new wxRadioButton(this, IDC_FREQUENCY, "Once", wxDefaultPosition, wxDefaultSize, wxRB_GROUP));
        add(new wxRadioButton(this, IDC_FREQUENCY_2, "Window"));
        add(new wxRadioButton(this, IDC_FREQUENCY_3, "Every"));
        add(new wxSlider(this, IDC_ONCE_AT, 0, 0, 2359));
        add(new wxTextCtrl(this, IDC_NAME));
        add(new CKPXComboBox(this, IDC_WRONG_DATE));
        add(new wxTextCtrl(this, IDC_WRONG_TEXT));
        SetSizer(sizer);
    }
};

// Opens a real property sheet over a record and nodes that the fixture owns. The pages work on
// these through pointers, so both must outlive the sheet. Tests that need other values change the
// record before calling Open, because the controls are filled from it when the page comes up.
class RecordPage : public ::testing::Test {
protected:
    void SetUp() override { ZAV_START_TOOLKIT_OR_SKIP(); }
    void TearDown() override
    {
        // The sheet's destruction is completed in the event loop, so the pending events are worked
        // off here, while the record and the nodes still exist.
        if (sheet_) sheet_->Destroy();
        PumpUntilSettled();
    }
    // A sheet with the main page (and the other page when more).
    SchedulePage* Open(bool more = false)
    {
        sheet_ = new CXPropertySheet("Schedule", nullptr, 0);
        auto* page = new SchedulePage(IDD_SCHEDULE_MAIN);
        // The data is attached before the page joins the sheet, so it is there when the controls
        // are first filled.
        page->SetSQLData(&record_, ScheduleFixedRecordTable, nodes_.nodes);
        sheet_->AddPage(page);
        if (more) {
            more_ = new SchedulePage(IDD_SCHEDULE_MORE);
            // The second page gets the same record and the same nodes; only its template id sets
            // it apart.
            more_->SetSQLData(&record_, ScheduleFixedRecordTable, nodes_.nodes);
            sheet_->AddPage(more_);
        }
        EXPECT_TRUE(sheet_->CreateModeless());
        return page;
    }
    template <typename T>
    T* Control(int id)
    {
        // The search stays within this sheet. An id that is not there and a control of another
        // class both end as null, which is reported with the id.
        auto* w = dynamic_cast<T*>(wxWindow::FindWindowById(id, sheet_));
        EXPECT_NE(w, nullptr) << id;
        return w;
    }

    // As the first member, the zone is set before anything else is built and put back last, so
    // dates are converted under one zone from loading to saving.
    ScopedTimeZone tz_{"America/New_York"};
    _ScheduleFixedRecord record_ = ScheduleRecord();
    GuiNodes nodes_ = ScheduleNodes();
    CXPropertySheet* sheet_ = nullptr;
    SchedulePage* more_ = nullptr;
};

TEST_F(RecordPage, showsEveryKindInItsControlAndStoresTheEditsBack)
{
    SchedulePage* page = Open();
    EXPECT_EQ(Control<wxComboBox>(IDC_OCCURRENCE)->GetSelection(), 1);
    EXPECT_EQ(Control<wxComboBox>(IDC_KIND_TEXT)->GetStringSelection(), "Beta");
    // The record's 20 is found in the second entry, so the position shown is 1.
    EXPECT_EQ(Control<wxComboBox>(IDC_SITE)->GetSelection(), 1);
    EXPECT_TRUE(Control<wxCheckBox>(IDC_RUNS)->GetValue());
    const wxDateTime starts = Control<wxDatePickerCtrl>(IDC_STARTS)->GetValue();
    EXPECT_EQ(starts.GetYear(), 2026);
    EXPECT_EQ(starts.GetMonth(), wxDateTime::Mar);
    EXPECT_EQ(starts.GetDay(), 8);
    EXPECT_EQ(Control<wxListBox>(IDC_EVENT)->GetSelection(), 2);
    EXPECT_EQ(Control<wxListBox>(IDC_TEXT_LIST)->GetSelection(), 2);
    EXPECT_EQ(Control<wxListBox>(IDC_SYSTEM)->GetSelection(), 1);
    int h = 0, m = 0, s = 0;
    Control<wxTimePickerCtrl>(IDC_ENDS)->GetTime(&h, &m, &s);
    // Folding the time into one number checks all three parts together: 17 * 10000 + 45 * 100 + 30
    // = 174530.
    EXPECT_EQ(h * 10000 + m * 100 + s, 174530);
    // The stored 2 counts from 0 and so selects the third button.
    EXPECT_TRUE(Control<wxRadioButton>(IDC_FREQUENCY_3)->GetValue());
    EXPECT_EQ(Control<wxSlider>(IDC_ONCE_AT)->GetValue(), 1230);
    EXPECT_EQ(Control<wxTextCtrl>(IDC_NAME)->GetValue(), "Nightly purge");
    EXPECT_EQ(Control<wxComboBox>(IDC_WRONG_DATE)->GetSelection(), wxNOT_FOUND) << "a date is no position";
    EXPECT_EQ(Control<wxTextCtrl>(IDC_WRONG_TEXT)->GetValue(), "") << "an int column is no text";
    EXPECT_TRUE(SaveScreenshot(sheet_, "dbutil_record_page"));

    Control<wxComboBox>(IDC_OCCURRENCE)->SetSelection(2);
    Control<wxComboBox>(IDC_KIND_TEXT)->SetSelection(0);
    Control<wxComboBox>(IDC_SITE)->SetSelection(2);
    Control<wxCheckBox>(IDC_RUNS)->SetValue(false);
    // A leap day shows that the date passes through unchanged and does not roll over into March.
    Control<wxDatePickerCtrl>(IDC_STARTS)->SetValue(wxDateTime(29, wxDateTime::Feb, 2028));
    Control<wxListBox>(IDC_EVENT)->SetSelection(0);
    Control<wxListBox>(IDC_TEXT_LIST)->SetSelection(1);
    Control<wxListBox>(IDC_SYSTEM)->SetSelection(0);
    Control<wxTimePickerCtrl>(IDC_ENDS)->SetTime(6, 5, 4);
    Control<wxRadioButton>(IDC_FREQUENCY_2)->SetValue(true);
    Control<wxSlider>(IDC_ONCE_AT)->SetValue(845);
    // ChangeValue sets the text without sending a change event, unlike SetValue. The blanks around
    // the name are there to be trimmed on saving.
    Control<wxTextCtrl>(IDC_NAME)->ChangeValue("  Morning report  ");
    // This text could be read as a number, yet IntData1 must stay 77, since an edit is not allowed
    // to write an integer column.
    Control<wxTextCtrl>(IDC_WRONG_TEXT)->ChangeValue("123");
    // The copy is taken after the controls changed but before the save, so it holds the values
    // that were loaded.
    const _ScheduleFixedRecord before = record_;
    // TRUE moves the controls into the record; the loading happened when the page opened.
    ASSERT_TRUE(page->UpdateData(TRUE));
    EXPECT_TRUE(page->IsValidated());

    EXPECT_EQ(record_.OccuranceType, 2);
    EXPECT_STREQ(record_.StringData2, "Alpha");
    // The third entry is selected, and what arrives in the record is its item data, 30, not its
    // position, 2.
    EXPECT_EQ(record_.P_Site, 30);
    EXPECT_EQ(record_.HowManyRunsType, 0);
    EXPECT_EQ(record_.DurationStartingDate.year, 2028);
    EXPECT_EQ(record_.DurationStartingDate.month, 2);
    EXPECT_EQ(record_.DurationStartingDate.day, 29);
    EXPECT_EQ(record_.DurationStartingDate.hour, 9) << "a date picker keeps the time";
    EXPECT_EQ(record_.DurationStartingDate.minute, 15);
    EXPECT_EQ(record_.EventType, 0);
    EXPECT_STREQ(record_.StringData3, "Second");
    EXPECT_EQ(record_.InProgressOnSystemPointer, 100);
    EXPECT_EQ(record_.DurationEndingDate.day, 19) << "a time picker keeps the date";
    EXPECT_EQ(record_.DurationEndingDate.hour, 6);
    EXPECT_EQ(record_.DurationEndingDate.minute, 5);
    EXPECT_EQ(record_.DurationEndingDate.second, 4);
    EXPECT_EQ(record_.DailyFrequencyType, 1);
    EXPECT_EQ(record_.DailyOccursOnceAt, 845);
    EXPECT_STREQ(record_.StringData1, "Morning report") << "trimmed at both ends";
    EXPECT_EQ(std::memcmp(&record_.WillRunNextAt, &before.WillRunNextAt, sizeof before.WillRunNextAt), 0);
    EXPECT_EQ(record_.IntData1, 77);
    EXPECT_EQ(record_.SmallIntData1, 5) << "a column of another page";
    EXPECT_EQ(record_.SmallIntData2, 6) << "an unknown kind";

    // A combo text longer than its column keeps what fits.
    Control<wxComboBox>(IDC_KIND_TEXT)->SetSelection(2);
    ASSERT_TRUE(page->UpdateData(TRUE));
    // The thirtieth character is the blank after "thirty", and it is kept: a combo text is cut to
    // fit but not trimmed at the end as an edit's text is.
    EXPECT_EQ(std::string(record_.StringData2), std::string("A text far longer than thirty characters").substr(0, 30));
    EXPECT_EQ(record_.StringData3[0], 'S') << "the next column is untouched";
}

TEST_F(RecordPage, anEditShorterThanItsMinimumFailsThePageAfterTheColumnsBeforeIt)
{
    SchedulePage* page = Open();
    // The recorder catches the message box of the failed check, which would otherwise wait for a
    // click.
    ScopedMessageBoxRecorder boxes;
    Control<wxComboBox>(IDC_OCCURRENCE)->SetSelection(0);  // column 1, before the edit
    Control<wxListBox>(IDC_EVENT)->SetSelection(0);        // column 26, after it
    // Five blanks trim to an empty text, which is shorter than the minimum of 1.
    Control<wxTextCtrl>(IDC_NAME)->ChangeValue("     ");
    EXPECT_FALSE(page->UpdateData(TRUE));
    EXPECT_FALSE(page->IsValidated());
    EXPECT_EQ(boxes.Calls().size(), 1u);
    // Columns are saved in table order and the save stops at the first failure without undoing
    // earlier columns. After a refused save the record can therefore hold a mix of new and old
    // values.
    EXPECT_EQ(record_.OccuranceType, 0) << "stored before the failure";
    EXPECT_EQ(record_.EventType, 2) << "not reached";
    EXPECT_STREQ(record_.StringData1, "Nightly purge");

    // With a minimum of 0 the blanks store an empty text.
    nodes_.Bind("StringData1", IDC_NAME, KPXGUI_EDIT, IDD_SCHEDULE_MAIN, 0);
    // The page reads the nodes again at each save, so the lower minimum takes effect without
    // opening the page anew.
    EXPECT_TRUE(page->UpdateData(TRUE));
    EXPECT_TRUE(page->IsValidated());
    EXPECT_STREQ(record_.StringData1, "");
    // The selection made before the failed save was still in the control, and this save reaches
    // its column.
    EXPECT_EQ(record_.EventType, 0);
}

TEST_F(RecordPage, anEditTakesNoMoreThanItsColumnHolds)
{
    SchedulePage* page = Open();
    ScopedMessageBoxRecorder boxes;
    auto* name = Control<wxTextCtrl>(IDC_NAME);
    // The column holds 30 characters and the closing null, so 40 are ten too many.
    const std::string longText(40, 'x');
    name->ChangeValue(longText);
    const bool saved = page->UpdateData(TRUE);
    // Either the control kept only what fits, or the page refuses the text;
    // the column never runs into the next one.
    if (saved) {
        EXPECT_EQ(std::string(record_.StringData1), std::string(30, 'x'));
    } else {
        EXPECT_STREQ(record_.StringData1, "Nightly purge");
        EXPECT_EQ(boxes.Calls().size(), 1u);
    }
    // StringData2 would be the first victim of an overrun, so its text must be intact whichever
    // way the long text was handled.
    EXPECT_STREQ(record_.StringData2, "Beta");
}

TEST_F(RecordPage, itemDataThatNoEntryCarriesShowsNoSelectionAndSavingKeepsTheValue)
{
    // The values have to be in the record before the page opens. No entry carries 99 or 12345 as
    // its item data.
    record_.P_Site = 99;
    record_.InProgressOnSystemPointer = 12345;
    SchedulePage* page = Open();
    EXPECT_EQ(Control<wxComboBox>(IDC_SITE)->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(Control<wxListBox>(IDC_SYSTEM)->GetSelection(), wxNOT_FOUND);
    // Without a selection there is nothing to store, so the save leaves the column alone. Writing
    // -1 or 0 would lose a value merely because its entry is missing from the list.
    ASSERT_TRUE(page->UpdateData(TRUE));
    EXPECT_EQ(record_.P_Site, 99);
    EXPECT_EQ(record_.InProgressOnSystemPointer, 12345);
}

TEST_F(RecordPage, aPageOfAnotherTemplateMovesOnlyItsOwnColumns)
{
    Open(true);
    ASSERT_TRUE(sheet_->SetActivePage(1));
    EXPECT_EQ(Control<wxSlider>(IDC_MORE)->GetValue(), 5);
    Control<wxSlider>(IDC_MORE)->SetValue(42);
    // The copy is taken after the slider moved, so it also shows that moving a control does not
    // yet change the record.
    const _ScheduleFixedRecord before = record_;
    ASSERT_TRUE(more_->UpdateData(TRUE));
    EXPECT_TRUE(more_->IsValidated());
    EXPECT_EQ(record_.SmallIntData1, 42);
    // Putting back the one expected change makes the records equal again, so the comparison of all
    // bytes covers every other column.
    record_.SmallIntData1 = before.SmallIntData1;
    EXPECT_EQ(std::memcmp(&record_, &before, sizeof record_), 0) << "nothing else changed";

    // Nodes that all name another page: nothing moves either way.
    for (tagKPXGUIDATANODE& n : nodes_.nodes) n.pageTemplateId = 9999;
    Control<wxSlider>(IDC_MORE)->SetValue(77);
    ASSERT_TRUE(more_->UpdateData(TRUE));
    // The slider stands at 77, but the column keeps the 5 put back above. A page without columns
    // of its own still counts as validated.
    EXPECT_EQ(record_.SmallIntData1, before.SmallIntData1);
    EXPECT_TRUE(more_->IsValidated());
}

TEST(RecordPageData, kindsBindOnlyTheColumnsTheyCanHold)
{
    // Builds a column from type and length alone, the two properties that vary between the cases.
    auto node = [](int32_t type, int32_t length) {
        return tagKPXSQLFIELDNODE{"C", 0, type, 0, 0, length, -1, -1};
    };
    // Positions, item data, checks, radio buttons and sliders need an integer column, texts a
    // character column and pickers a datetime column. The last case shows that an integer column
    // of one type is accepted even with a length of another.
    struct Case {
        int32_t kind, type, length;
        bool fits;
    } cases[] = {
        {KPXGUI_COMBO_INDEX, KPX_FT_TINYINT, 1, true},   {KPXGUI_SLIDER, KPX_FT_SMALLINT, 2, true},
        {KPXGUI_CHECK, KPX_FT_INT, 4, true},             {KPXGUI_RADIO, KPX_FT_IDENTITY, 4, true},
        {KPXGUI_COMBO_ITEMDATA, KPX_FT_FLOAT, 8, false}, {KPXGUI_CHECK, KPX_FT_CHAR, 2, false},
        {KPXGUI_LIST_INDEX, KPX_FT_DATETIME, 16, false}, {KPXGUI_DATETIME, KPX_FT_DATETIME, 16, true},
        {KPXGUI_DATETIME2, KPX_FT_INT, 4, false},        {KPXGUI_EDIT, KPX_FT_CHAR, 31, true},
        {KPXGUI_EDIT, KPX_FT_INT, 4, false},             {KPXGUI_LIST_STRING, KPX_FT_IMAGE, 16, false},
        {12, KPX_FT_INT, 4, false},                      {-1, KPX_FT_INT, 4, false},
        {KPXGUI_CHECK, KPX_FT_TINYINT, 4, true},
    };
    for (const Case& k : cases)
        EXPECT_EQ(SqlPageKindFitsColumn(k.kind, node(k.type, k.length)), k.fits) << k.kind << "/" << k.type;

    // Integers move by the column's own bytes.
    unsigned char record[8];
    // The 0xEE bytes act as guards: whatever the write does not own must still hold them.
    std::memset(record, 0xEE, sizeof record);
    const tagKPXSQLFIELDNODE small{"S", 0, KPX_FT_SMALLINT, 0, 2, 2, -1, -1};
    // The column is two bytes long at offset 2, so only the low half, 0x5678, is stored. Its low
    // byte 0x78 comes first and lands in record[2], and 0x56 follows in record[3].
    WriteColumnInteger(record, small, 0x12345678);
    EXPECT_EQ(record[1], 0xEE);
    EXPECT_EQ(record[2], 0x78);
    EXPECT_EQ(record[3], 0x56);
    EXPECT_EQ(record[4], 0xEE);
    // The upper half of the value is lost for good, so reading gives 0x5678 and not the number
    // that was written.
    EXPECT_EQ(ReadColumnInteger(record, small), 0x5678);
    // Texts never leave their buffer.
    char text[8];
    std::memset(text, 'z', sizeof text);
    // A length of 4 includes the closing null, which leaves room for three characters.
    const tagKPXSQLFIELDNODE chars{"T", 0, KPX_FT_CHAR, 0, 0, 4, -1, -1};
    EXPECT_TRUE(WriteColumnText(text, chars, "abc"));
    // False reports that the text was cut, not that nothing was written: the first three
    // characters are stored all the same.
    EXPECT_FALSE(WriteColumnText(text, chars, "abcd"));
    EXPECT_STREQ(text, "abc");
    // This is the first byte past the column, so it would change if the closing null were written
    // one place too far.
    EXPECT_EQ(text[4], 'z');
    EXPECT_EQ(ReadColumnText(text, chars), "abc");
}

TEST(RecordPageData, datesShowAndStoreTheSameLocalDateAndTime)
{
    for (const char* zone : {"UTC", "America/New_York", "Europe/Berlin"}) {
        ScopedTimeZone tz(zone);
        _qdTIMESTAMP_STRUCT stamp{2026, 12, 19, 13, 45, 30, 250};
        const tagKPXSQLFIELDNODE date{"D", 0, KPX_FT_DATETIME, 0, 0, 16, -1, -1};
        // The parts carry no fraction, so the 250 in the stamp cannot travel through them.
        const DateTimeParts parts = ReadColumnDate(&stamp, date);
        EXPECT_EQ(parts, (DateTimeParts{2026, 12, 19, 13, 45, 30})) << zone;
        _qdTIMESTAMP_STRUCT back{};
        // The fraction is set by hand because WriteColumnDate leaves it as it is. Without this
        // line the comparison of all bytes would fail.
        back.fraction = 250;
        WriteColumnDate(&back, date, parts);
        EXPECT_EQ(std::memcmp(&back, &stamp, sizeof back), 0) << zone;
        // A year before CTime's range stores the zero time.
        WriteColumnDate(&back, date, DateTimeParts{1890, 1, 1, 0, 0, 0});
        // The expected date is worked out through the zone, because the zero time is a different
        // local date in each one: 1 January 1970, 00:00, in UTC, but 19:00 on 31 December 1969 in
        // New York.
        CTime zero(0);
        _qdTIMESTAMP_STRUCT epoch{};
        epoch.fraction = 250;
        ConvertDateTime(&zero, &epoch);
        EXPECT_EQ(std::memcmp(&back, &epoch, sizeof back), 0) << zone;
    }
}

}  // namespace
