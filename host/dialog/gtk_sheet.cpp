/*
 * Shows a property sheet as a GTK dialog with a notebook of pages and OK, Cancel and Apply
 * buttons. GtkPageControls builds one page's widgets from its spec and turns user input into page
 * events, which GtkSheet passes to sheet_; that object decides when the sheet closes and what its
 * result is. Init must succeed first; then Show starts the sheet and its first page, and Run
 * handles GTK events until the closed flag is set. The testing functions reach the widgets and
 * save a picture of the window.
 */
#include "host/dialog/gtk_sheet.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <variant>

#include "host/dialog/gtk_message_box.h"
#include "host/dialog/gtk_sheet_testing.h"
#include "host/dialog/mnemonic.h"
#include "host/program_icon.h"
#include "host/text.h"

namespace host::dialog {

namespace {

std::string Utf8(const std::string& gbk) { return ToUtf8(gbk, TextEncoding::kGbk); }

// GTK's own translation of a stock label, so a Chinese desktop shows its own words.
const char* GtkLabel(const char* label) { return g_dgettext("gtk30", label); }

// Builds a new pixbuf whose reference the caller must drop. Null means GTK could not allocate it,
// and the window then keeps its default icon.
GdkPixbuf* ProgramIcon() {
  const auto pixels = ProgramIconPixels();
  GdkPixbuf* icon = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, kProgramIconSize, kProgramIconSize);
  if (icon == nullptr) return nullptr;
  guchar* rows = gdk_pixbuf_get_pixels(icon);
  // Rows may be padded, so the row start comes from the stride and not from the width times 4.
  const int stride = gdk_pixbuf_get_rowstride(icon);
  for (int y = 0; y < kProgramIconSize; ++y) {
    for (int x = 0; x < kProgramIconSize; ++x) {
      const std::uint32_t argb = pixels[y * kProgramIconSize + x];
      guchar* p = rows + y * stride + x * 4;
      // The source packs alpha in the top byte, while GdkPixbuf wants the bytes red, green, blue,
      // alpha: 0xFF102030 becomes 10, 20, 30, FF.
      p[0] = static_cast<guchar>(argb >> 16);
      p[1] = static_cast<guchar>(argb >> 8);
      p[2] = static_cast<guchar>(argb);
      p[3] = static_cast<guchar>(argb >> 24);
    }
  }
  return icon;
}

}  // namespace

// The widgets of one created page, by id. Code changes are made with the handlers quiet, so
// only user input sends page events.
class GtkPageControls : public PageControls {
 public:
  GtkPageControls(GtkSheet& owner, const PageSpec& spec, GtkWidget* box) : owner_(owner) {
    for (const ControlSpec& control : spec.controls) Build(control, box);
    // GTK 3 widgets start hidden, and a page can be built while the dialog is already on screen,
    // so the new ones are shown here.
    gtk_widget_show_all(box);
  }

  bool Has(int id) const override { return controls_.contains(id); }

  // A GTK radio button cannot be switched off by itself, only by switching on another of its
  // group. Unchecking therefore activates the partner, which Build registers together with the
  // button.
  void SetChecked(int id, bool checked) override {
    const Control* control = Find(id, Kind::kRadio);
    if (control == nullptr) return;
    Quiet quiet(*this);
    GtkWidget* active = checked ? control->widget : Find(control->partner, Kind::kRadio)->widget;
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(active), TRUE);
  }
  bool IsChecked(int id) const override {
    const Control* control = Find(id, Kind::kRadio);
    return control != nullptr && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(control->widget));
  }

  // A reversed range is ignored, while one with equal ends is accepted. GTK moves the slider's
  // value into the new range, which can send "value-changed"; the guard keeps that from looking
  // like user input.
  void SetRange(int id, int minimum, int maximum) override {
    if (maximum < minimum) return;
    Quiet quiet(*this);
    if (Control* control = Find(id, Kind::kSlider)) {
      gtk_range_set_range(GTK_RANGE(control->widget), minimum, maximum);
      // A page step is a fifth of the range in whole numbers and at least 1: 0 to 100 gives 20,
      // while 0 to 3 would give 0 and so gets 1.
      const double page = std::max(1, (maximum - minimum) / 5);
      gtk_range_set_increments(GTK_RANGE(control->widget), 1, page);
    } else if (Control* spin = Find(id, Kind::kSpin)) {
      spin->minimum = minimum;
      spin->maximum = maximum;
      // A spin has no GTK range behind it, so its position must be pulled in by hand: 8 becomes 5
      // when the range shrinks to 0 to 5.
      spin->position = std::clamp(spin->position, minimum, maximum);
    }
  }
  void SetPosition(int id, int position) override {
    Quiet quiet(*this);
    if (Control* control = Find(id, Kind::kSlider)) {
      gtk_range_set_value(GTK_RANGE(control->widget), position);
    } else if (Control* spin = Find(id, Kind::kSpin)) {
      spin->position = std::clamp(position, spin->minimum, spin->maximum);
    }
  }
  int Position(int id) const override {
    if (const Control* control = Find(id, Kind::kSlider)) {
      // GTK keeps the value as a double, so it is rounded to the nearest whole position instead of
      // cut off.
      return static_cast<int>(std::lround(gtk_range_get_value(GTK_RANGE(control->widget))));
    }
    const Control* spin = Find(id, Kind::kSpin);
    return spin != nullptr ? spin->position : 0;
  }
  // Reads the limit from where SetRange put it: the GTK adjustment for a slider, the Control for a
  // spin. Another id gives 0.
  int RangeMinimum(int id) const override {
    if (const Control* control = Find(id, Kind::kSlider)) {
      return static_cast<int>(
          gtk_adjustment_get_lower(gtk_range_get_adjustment(GTK_RANGE(control->widget))));
    }
    const Control* spin = Find(id, Kind::kSpin);
    return spin != nullptr ? spin->minimum : 0;
  }
  int RangeMaximum(int id) const override {
    if (const Control* control = Find(id, Kind::kSlider)) {
      return static_cast<int>(
          gtk_adjustment_get_upper(gtk_range_get_adjustment(GTK_RANGE(control->widget))));
    }
    const Control* spin = Find(id, Kind::kSpin);
    return spin != nullptr ? spin->maximum : 0;
  }

  // Callers work in GBK and GTK in UTF-8, so the text is converted here and back again in Text.
  void SetText(int id, const std::string& text) override {
    const Control* control = Find(id, Kind::kEdit);
    if (control == nullptr) return;
    Quiet quiet(*this);
    gtk_entry_set_text(GTK_ENTRY(control->widget), Utf8(text).c_str());
  }
  std::string Text(int id) const override {
    const Control* control = Find(id, Kind::kEdit);
    if (control == nullptr) return {};
    return FromUtf8(gtk_entry_get_text(GTK_ENTRY(control->widget)), TextEncoding::kGbk);
  }
  void SelectAllText(int id) override {
    const Control* control = Find(id, Kind::kEdit);
    // An end of -1 means up to the last character.
    if (control != nullptr) gtk_editable_select_region(GTK_EDITABLE(control->widget), 0, -1);
  }

  void ClearChoices(int id) override {
    Control* control = Find(id, Kind::kCombo);
    if (control == nullptr) return;
    Quiet quiet(*this);
    gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(control->widget));
    // This count is kept beside GTK's own list and must change with it, because SetSelection
    // checks indexes against it.
    control->count = 0;
  }
  void AddChoice(int id, const std::string& text) override {
    Control* control = Find(id, Kind::kCombo);
    if (control == nullptr) return;
    Quiet quiet(*this);
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(control->widget), Utf8(text).c_str());
    ++control->count;
  }
  int ChoiceCount(int id) const override {
    const Control* control = Find(id, Kind::kCombo);
    return control != nullptr ? control->count : 0;
  }
  void SetSelection(int id, int index) override {
    const Control* control = Find(id, Kind::kCombo);
    if (control == nullptr) return;
    Quiet quiet(*this);
    // An index outside the entries clears the selection: with 3 entries, both 3 and -1 end up as
    // -1.
    gtk_combo_box_set_active(GTK_COMBO_BOX(control->widget),
                             index >= 0 && index < control->count ? index : -1);
  }
  int Selection(int id) const override {
    const Control* control = Find(id, Kind::kCombo);
    return control != nullptr ? gtk_combo_box_get_active(GTK_COMBO_BOX(control->widget)) : -1;
  }

  GtkWidget* Widget(int id) const {
    const auto found = controls_.find(id);
    return found != controls_.end() ? found->second.widget : nullptr;
  }
  // Both arrows share the spin's id. Widget returns the up arrow for it, so the down arrow needs
  // this separate way in.
  GtkWidget* DownArrow(int id) const {
    const Control* spin = Find(id, Kind::kSpin);
    return spin != nullptr ? spin->downWidget : nullptr;
  }

 private:
  enum class Kind { kRadio, kCombo, kSlider, kSpin, kEdit, kButton };
  struct Control {
    // Build fills these fields by position, so their order must match its initialisers. Kind tells
    // which of the later fields are in use.
    Kind kind = Kind::kButton;
    GtkWidget* widget = nullptr;
    GtkWidget* downWidget = nullptr;  // a spin's down arrow
    int partner = 0;                  // a radio button's partner
    int count = 0;                    // a combo's entries
    int minimum = 0;                  // a spin's range and position
    int maximum = 0;
    int position = 0;
  };
  // What a signal handler needs to find its control.
  struct Binding {
    GtkPageControls* controls;
    int id;
    int step;  // an arrow's step
  };
  // Silences the handlers for as long as it lives. It counts instead of setting a flag, so an
  // inner guard that ends does not wake the handlers while an outer one is still alive.
  class Quiet {
   public:
    explicit Quiet(GtkPageControls& controls) : controls_(controls) { ++controls_.quiet_; }
    ~Quiet() { --controls_.quiet_; }

   private:
    GtkPageControls& controls_;
  };

  // The kind must match as well as the id, so that, for instance, an edit box's id never reaches a
  // GTK range call.
  Control* Find(int id, Kind kind) {
    const auto found = controls_.find(id);
    return found != controls_.end() && found->second.kind == kind ? &found->second : nullptr;
  }
  const Control* Find(int id, Kind kind) const {
    const auto found = controls_.find(id);
    return found != controls_.end() && found->second.kind == kind ? &found->second : nullptr;
  }

  // GTK keeps the returned raw pointer as handler data. Each Binding has its own allocation so
  // that the pointer stays good while the vector grows, and it lives as long as the page's
  // controls.
  Binding* Bind(int id, int step = 0) {
    bindings_.push_back(std::make_unique<Binding>(Binding{this, id, step}));
    return bindings_.back().get();
  }

  // Click, selection, slider and spin events leave the page here. Focus events take another way,
  // through the owner's NoteEditFocusIn and NoteEditFocusOut, because the sheet has to remember
  // which edit box is active.
  void Deliver(PageEventKind kind, int id) {
    if (quiet_ > 0) return;
    owner_.GetSheet().Deliver(owner_.PageOf(this), {kind, id});
  }

  static GtkWidget* Framed(const std::string& label, GtkWidget* box, GtkWidget* content) {
    GtkWidget* frame = gtk_frame_new(Utf8(label).c_str());
    gtk_container_set_border_width(GTK_CONTAINER(content), 6);
    gtk_container_add(GTK_CONTAINER(frame), content);
    gtk_box_pack_start(GTK_BOX(box), frame, FALSE, FALSE, 0);
    return frame;
  }

  // Creates the widgets for one spec entry, records them by id and then connects their signals.
  // Ids must be unique within a page, as the map holds one control for each.
  void Build(const ControlSpec& spec, GtkWidget* box) {
    if (const auto* radio = std::get_if<RadioPair>(&spec)) {
      GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
      GtkWidget* first = gtk_radio_button_new_with_label(nullptr, Utf8(radio->firstText).c_str());
      // Made from the first button, so both are in one group and GTK keeps exactly one of them on,
      // at the start the first.
      GtkWidget* second = gtk_radio_button_new_with_label_from_widget(
          GTK_RADIO_BUTTON(first), Utf8(radio->secondText).c_str());
      gtk_box_pack_start(GTK_BOX(row), first, FALSE, FALSE, 0);
      gtk_box_pack_start(GTK_BOX(row), second, FALSE, FALSE, 0);
      Framed(radio->groupLabel, box, row);
      // Each button records the other's id, which SetChecked follows to uncheck it.
      controls_[radio->firstId] = {Kind::kRadio, first, nullptr, radio->secondId};
      controls_[radio->secondId] = {Kind::kRadio, second, nullptr, radio->firstId};
      g_signal_connect(first, "clicked", G_CALLBACK(OnRadioClicked), Bind(radio->firstId));
      g_signal_connect(second, "clicked", G_CALLBACK(OnRadioClicked), Bind(radio->secondId));
    } else if (const auto* combo = std::get_if<ComboBox>(&spec)) {
      GtkWidget* widget = gtk_combo_box_text_new();
      GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
      gtk_box_pack_start(GTK_BOX(row), widget, FALSE, FALSE, 0);
      Framed(combo->groupLabel, box, row);
      controls_[combo->id] = {Kind::kCombo, widget};
      g_signal_connect(widget, "changed", G_CALLBACK(OnComboChanged), Bind(combo->id));
    } else if (const auto* slider = std::get_if<SliderTrio>(&spec)) {
      GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
      // The range of 0 to 1 is a starting value that SetRange replaces.
      GtkWidget* scale = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 1, 1);
      gtk_scale_set_draw_value(GTK_SCALE(scale), FALSE);
      gtk_scale_set_digits(GTK_SCALE(scale), 0);
      // Rounds dragged values to whole numbers, so the slider does not stop between two positions.
      gtk_range_set_round_digits(GTK_RANGE(scale), 0);
      gtk_widget_set_size_request(scale, 200, -1);
      gtk_widget_set_hexpand(scale, TRUE);
      GtkWidget* entry = gtk_entry_new();
      gtk_entry_set_width_chars(GTK_ENTRY(entry), 5);
      GtkWidget* arrows = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
      // The spin is two plain buttons rather than a GTK spin button, so its range and position
      // live in the Control and are changed by OnArrowClicked.
      GtkWidget* up = gtk_button_new_from_icon_name("pan-up-symbolic", GTK_ICON_SIZE_MENU);
      GtkWidget* down = gtk_button_new_from_icon_name("pan-down-symbolic", GTK_ICON_SIZE_MENU);
      gtk_widget_set_valign(entry, GTK_ALIGN_CENTER);
      gtk_widget_set_valign(arrows, GTK_ALIGN_CENTER);
      gtk_box_pack_start(GTK_BOX(arrows), up, FALSE, FALSE, 0);
      gtk_box_pack_start(GTK_BOX(arrows), down, FALSE, FALSE, 0);
      gtk_box_pack_start(GTK_BOX(row), scale, TRUE, TRUE, 0);
      gtk_box_pack_start(GTK_BOX(row), entry, FALSE, FALSE, 0);
      gtk_box_pack_start(GTK_BOX(row), arrows, FALSE, FALSE, 0);
      Framed(slider->groupLabel, box, row);
      // Nothing here links the slider, edit box and arrows. Moving one sends a page event, and the
      // others follow only when SetPosition or SetText is called on them.
      controls_[slider->sliderId] = {Kind::kSlider, scale};
      controls_[slider->editId] = {Kind::kEdit, entry};
      controls_[slider->spinId] = {Kind::kSpin, up, down};
      g_signal_connect(scale, "value-changed", G_CALLBACK(OnSliderChanged), Bind(slider->sliderId));
      g_signal_connect(entry, "focus-in-event", G_CALLBACK(OnEntryFocusIn), Bind(slider->editId));
      g_signal_connect(entry, "focus-out-event", G_CALLBACK(OnEntryFocusOut), Bind(slider->editId));
      g_signal_connect(entry, "activate", G_CALLBACK(OnEntryActivate), Bind(slider->editId));
      // Both arrows are bound to the same id and differ only in the step.
      g_signal_connect(up, "clicked", G_CALLBACK(OnArrowClicked), Bind(slider->spinId, +1));
      g_signal_connect(down, "clicked", G_CALLBACK(OnArrowClicked), Bind(slider->spinId, -1));
    } else if (const auto* button = std::get_if<PushButton>(&spec)) {
      // The text becomes UTF-8 before the mnemonic is rewritten: in GBK the second byte of a
      // character can equal an ASCII one such as the underscore, in UTF-8 it cannot.
      GtkWidget* widget = gtk_button_new_with_mnemonic(GtkMnemonicText(Utf8(button->text)).c_str());
      gtk_widget_set_halign(widget, GTK_ALIGN_END);
      gtk_widget_set_valign(widget, GTK_ALIGN_END);
      // Claims the spare height, which together with the end alignment puts the button in the
      // page's bottom corner.
      gtk_widget_set_vexpand(widget, TRUE);
      gtk_box_pack_end(GTK_BOX(box), widget, FALSE, FALSE, 0);
      controls_[button->id] = {Kind::kButton, widget};
      g_signal_connect(widget, "clicked", G_CALLBACK(OnButtonClicked), Bind(button->id));
    }
  }

  // A click on a radio button also clicks the partner it turns off; only the button that ends
  // up checked is the user's click.
  static void OnRadioClicked(GtkWidget* widget, Binding* binding) {
    if (!gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget))) return;
    binding->controls->Deliver(PageEventKind::kClicked, binding->id);
  }
  static void OnButtonClicked(GtkWidget*, Binding* binding) {
    binding->controls->Deliver(PageEventKind::kClicked, binding->id);
  }
  static void OnComboChanged(GtkWidget*, Binding* binding) {
    binding->controls->Deliver(PageEventKind::kSelectionChanged, binding->id);
  }
  static void OnSliderChanged(GtkWidget*, Binding* binding) {
    binding->controls->Deliver(PageEventKind::kSliderMoved, binding->id);
  }
  static void OnArrowClicked(GtkWidget*, Binding* binding) {
    GtkPageControls& self = *binding->controls;
    Control* spin = self.Find(binding->id, Kind::kSpin);
    if (spin == nullptr || self.quiet_ > 0) return;
    // At the end of the range the clamp gives back the old position and no event is sent: at 5 in
    // a range of 0 to 5, the up arrow yields 5 again.
    const int next = std::clamp(spin->position + binding->step, spin->minimum, spin->maximum);
    if (next == spin->position) return;
    // Stored before the event goes out, so a page that asks for Position while handling it gets
    // the new value.
    spin->position = next;
    self.Deliver(PageEventKind::kSpinMoved, binding->id);
  }
  static gboolean OnEntryFocusIn(GtkWidget*, GdkEvent*, Binding* binding) {
    GtkPageControls& self = *binding->controls;
    if (self.quiet_ == 0) self.owner_.NoteEditFocusIn(&self, binding->id);
    // FALSE lets GTK's own focus handling run too; returning TRUE would stop it.
    return FALSE;
  }
  static gboolean OnEntryFocusOut(GtkWidget*, GdkEvent*, Binding* binding) {
    GtkPageControls& self = *binding->controls;
    if (self.quiet_ == 0) self.owner_.NoteEditFocusOut(&self, binding->id);
    return FALSE;
  }
  // Enter presses OK, which commits the focused edit box first; this one counts as it even
  // when the window system never gave it the focus.
  static void OnEntryActivate(GtkWidget* entry, Binding* binding) {
    GtkPageControls& self = *binding->controls;
    if (self.quiet_ > 0) return;
    // Ends this signal here and leaves the pressing of OK to the call below.
    g_signal_stop_emission_by_name(entry, "activate");
    // The minus sign has the sheet record the box without sending a focus event: -12 is stored as
    // edit box 12. This needs control ids above zero.
    self.owner_.NoteEditFocusIn(&self, -binding->id);
    // GTK turns the click into the dialog's OK response, which arrives in OnResponse like a mouse
    // click on the button.
    gtk_button_clicked(GTK_BUTTON(self.owner_.OkButton()));
  }

  GtkSheet& owner_;
  std::map<int, Control> controls_;
  std::vector<std::unique_ptr<Binding>> bindings_;
  // The number of live Quiet guards; the handlers send events only at 0.
  int quiet_ = 0;
};

namespace {

void OnResponseSignal(GtkDialog*, gint response, GtkSheet* sheet) { sheet->OnResponse(response); }

// The new page's number is taken from the signal, since the notebook may still report the old page
// as current while this runs.
void OnSwitchPageSignal(GtkNotebook*, GtkWidget*, guint page, GtkSheet* sheet) {
  sheet->OnSwitchPage(static_cast<int>(page));
}

}  // namespace

// sheet_ receives *this before any widget exists, so it must not call back before Show starts it.
// pages_ begins with an empty place for each page, which CreatePage fills.
GtkSheet::GtkSheet(const SheetSpec& spec, PageProc proc, SheetHooks hooks)
    : sheet_(spec, std::move(proc), std::move(hooks), *this), pages_(spec.pages.size()) {
  dialog_ = gtk_dialog_new();
  // Takes a reference of its own, so that dialog_ stays a valid object until the destructor drops
  // it, even if GTK destroys the window earlier.
  g_object_ref_sink(dialog_);
  gtk_window_set_title(GTK_WINDOW(dialog_), Utf8(spec.caption).c_str());
  gtk_window_set_resizable(GTK_WINDOW(dialog_), FALSE);
  if (GdkPixbuf* icon = ProgramIcon()) {
    // The window takes its own reference to the icon, so ours is dropped straight away.
    gtk_window_set_icon(GTK_WINDOW(dialog_), icon);
    g_object_unref(icon);
  }
  notebook_ = gtk_notebook_new();
  gtk_container_set_border_width(GTK_CONTAINER(notebook_), 6);
  // Each page starts as an empty box under its tab; CreatePage puts the controls in later.
  for (const PageSpec& page : spec.pages) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    gtk_container_set_border_width(GTK_CONTAINER(box), 8);
    gtk_notebook_append_page(GTK_NOTEBOOK(notebook_), box, gtk_label_new(Utf8(page.title).c_str()));
    pageBoxes_.push_back(box);
  }
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog_))), notebook_, TRUE,
                     TRUE, 0);
  ok_ = gtk_dialog_add_button(GTK_DIALOG(dialog_), GtkLabel("_OK"), GTK_RESPONSE_OK);
  cancel_ = gtk_dialog_add_button(GTK_DIALOG(dialog_), GtkLabel("_Cancel"), GTK_RESPONSE_CANCEL);
  apply_ = gtk_dialog_add_button(GTK_DIALOG(dialog_), GtkLabel("_Apply"), GTK_RESPONSE_APPLY);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog_), GTK_RESPONSE_OK);
  // Apply stays grey until ApplyEnabledChanged turns it on.
  gtk_widget_set_sensitive(apply_, FALSE);
  g_signal_connect(dialog_, "response", G_CALLBACK(OnResponseSignal), this);
  g_signal_connect(notebook_, "switch-page", G_CALLBACK(OnSwitchPageSignal), this);
}

GtkSheet::~GtkSheet() {
  // Destroying takes the focus away; the closing sheet drops what that sends.
  closed_ = true;
  // A sheet that goes away while still open counts as cancelled.
  if (!sheet_.IsClosing()) sheet_.Cancel();
  // Cleared before the window is destroyed, or the next message box would be given a dead parent.
  SetMessageBoxParent(nullptr);
  gtk_widget_destroy(dialog_);
  g_object_unref(dialog_);
}

void GtkSheet::Show() {
  // The first page is created before the window appears, so a page that cannot load leaves no
  // window behind.
  started_ = true;
  gtk_notebook_set_current_page(GTK_NOTEBOOK(notebook_), 0);
  sheet_.Start();
  if (sheet_.IsClosing()) return;
  gtk_widget_show_all(dialog_);
  // Set only after the window is shown, so a message box raised by the first page does not get
  // this still hidden window as its parent.
  SetMessageBoxParent(dialog_);
}

// Needs Show first. Each iteration waits for an event, so the loop does not spin, and it ends once
// Closed has set closed_.
int GtkSheet::Run() {
  while (!closed_) gtk_main_iteration();
  return sheet_.Result();
}

// Page must be a valid index of the spec. PageOf cannot find the new page while its constructor
// runs, as it is stored in pages_ only afterwards.
PageControls& GtkSheet::CreatePage(int page) {
  pages_[page] =
      std::make_unique<GtkPageControls>(*this, sheet_.Spec().pages[page], pageBoxes_[page]);
  return *pages_[page];
}

// Null for an index out of range and for a page that has not been created yet.
GtkPageControls* GtkSheet::Page(int page) const {
  return page >= 0 && page < static_cast<int>(pages_.size()) ? pages_[page].get() : nullptr;
}

// Maps a page's controls back to its index; -1 if they are not in the list.
int GtkSheet::PageOf(const GtkPageControls* controls) const {
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    if (pages_[i].get() == controls) return static_cast<int>(i);
  }
  return -1;
}

void GtkSheet::NoteEditFocusIn(GtkPageControls* controls, int id) {
  // A negative id: Enter in an edit box, which is to be committed without a new focus event.
  if (id < 0) {
    focusedPage_ = controls;
    focusedEdit_ = -id;
    return;
  }
  // Recorded before the event goes out, so a commit that happens while it is handled already finds
  // this box.
  focusedPage_ = controls;
  focusedEdit_ = id;
  sheet_.Deliver(PageOf(controls), {PageEventKind::kEditFocusIn, id});
}

// Sends one focus-out for each recorded focus. After Enter in box 12, the commit sends the event
// and clears the record; when GTK later reports the real loss of focus, 12 no longer matches and
// nothing is sent twice.
void GtkSheet::NoteEditFocusOut(GtkPageControls* controls, int id) {
  if (focusedPage_ != controls || focusedEdit_ != id) return;
  // Cleared before delivery, because handling the event may open a message box that takes the
  // focus and brings control back here.
  focusedPage_ = nullptr;
  focusedEdit_ = 0;
  sheet_.Deliver(PageOf(controls), {PageEventKind::kEditFocusOut, id});
}

// Enter leaves the keyboard focus in the edit box, so its focus-out is sent by hand, by the same
// route as a real one.
void GtkSheet::CommitFocusedEdit() {
  if (focusedPage_ != nullptr) NoteEditFocusOut(focusedPage_, focusedEdit_);
}

void GtkSheet::ApplyEnabledChanged(bool enabled) { gtk_widget_set_sensitive(apply_, enabled); }

// Ends the loop in Run and forgets the edit box, so that a focus loss caused by the closing window
// is not delivered as an edit.
void GtkSheet::Closed() {
  closed_ = true;
  focusedPage_ = nullptr;
  focusedEdit_ = 0;
}

void GtkSheet::OnResponse(int response) {
  switch (response) {
    case GTK_RESPONSE_OK:
      sheet_.Ok();
      break;
    case GTK_RESPONSE_APPLY:
      sheet_.Apply();
      break;
    default:  // Cancel, Escape, the window's close
      sheet_.Cancel();
      break;
  }
  // The window is hidden only if the sheet is really closing; after Apply, or an OK that left it
  // open, it stays. Destroying it is left to the destructor.
  if (sheet_.IsClosing()) gtk_widget_hide(dialog_);
}

void GtkSheet::OnSwitchPage(int page) {
  // Page switches before Show or after the close are not the user's choice and must not reach the
  // sheet.
  if (!started_ || closed_) return;
  sheet_.ShowPage(page);
  if (sheet_.IsClosing()) gtk_widget_hide(dialog_);
}

// Returns false when GTK cannot start, for example without a display, instead of ending the
// program. The message boxes are installed only on success, since they need GTK running.
bool Init(int& argc, char**& argv) {
  if (!gtk_init_check(&argc, &argv)) return false;
  InstallGtkMessagePresenter();
  return true;
}

// Blocks until the sheet closes. Leaving the function destroys the dialog and clears the message
// box parent. Needs a successful Init.
int RunPropertySheet(const SheetSpec& spec, PageProc proc, SheetHooks hooks) {
  GtkSheet sheet(spec, std::move(proc), std::move(hooks));
  sheet.Show();
  return sheet.Run();
}

namespace testing {

// Null when the page has not been created or has no such id.
GtkWidget* ControlWidget(GtkSheet& sheet, int page, int id) {
  GtkPageControls* controls = sheet.Page(page);
  return controls != nullptr ? controls->Widget(id) : nullptr;
}

GtkWidget* SpinDownArrow(GtkSheet& sheet, int page, int spinId) {
  GtkPageControls* controls = sheet.Page(page);
  return controls != nullptr ? controls->DownArrow(spinId) : nullptr;
}

// The page must already exist, as there is no null to return here.
PageControls& Controls(GtkSheet& sheet, int page) { return *sheet.Page(page); }

GtkWidget* PageBox(GtkSheet& sheet, int page) {
  return gtk_notebook_get_nth_page(GTK_NOTEBOOK(sheet.Notebook()), page);
}

// Handles what is waiting and returns; FALSE keeps an iteration from blocking when nothing is
// left.
void PumpEvents() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

gboolean NoteDrawn(GtkWidget*, cairo_t*, gpointer drawn) {
  *static_cast<bool*>(drawn) = true;
  // FALSE lets the drawing go on to further handlers.
  return FALSE;
}

// Waits (at most about two seconds) until GTK has painted the window, which it does only once
// the layout of a newly shown page is done.
void WaitForPaint(GtkWidget* window) {
  bool drawn = false;
  // Connected to run after the window's own draw handler, so the flag means the painting has been
  // done.
  const gulong handler = g_signal_connect_after(window, "draw", G_CALLBACK(NoteDrawn), &drawn);
  gtk_widget_queue_draw(window);
  // 200 rounds with a sleep of 10000 microseconds each make the two seconds; the wait ends early
  // once the flag is set.
  for (int i = 0; i < 200 && !drawn; ++i) {
    PumpEvents();
    if (!drawn) g_usleep(10000);
  }
  // The handler holds the address of a local variable, so it must be gone before this function
  // returns.
  g_signal_handler_disconnect(window, handler);
}

// Has the dialog draw itself into an image instead of copying the screen, so windows lying over it
// do not show. False means it had no size or the PNG could not be written.
bool SavePagePng(GtkSheet& sheet, const std::string& path) {
  GtkWidget* dialog = sheet.Dialog();
  // Twice: a page built for this picture may change the window's size once more.
  WaitForPaint(dialog);
  WaitForPaint(dialog);
  const int width = gtk_widget_get_allocated_width(dialog);
  const int height = gtk_widget_get_allocated_height(dialog);
  if (width <= 0 || height <= 0) return false;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cairo = cairo_create(surface);
  gtk_widget_draw(dialog, cairo);
  // The drawing context is released first; the surface with the pixels must last until the PNG is
  // written.
  cairo_destroy(cairo);
  const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return written;
}

}  // namespace testing
}  // namespace host::dialog
