#pragma once
// A control that holds edits its window does not see yet: the grid, with an open cell editor and
// cell changes not yet shown. Commands commit those edits first and refresh_display shows them,
// without the controls knowing which control holds them.
class QWidget;

namespace platform {

class HeldEdits {
 public:
  // Commits an open editor; its edit-ended event fires before this returns.
  virtual void commit_open_editor() = 0;
  // Shows pending changes now (the control is refreshed as part of its window).
  virtual void show_pending_changes() = 0;
  // Shows pending changes, lays out and repaints now (the control is refreshed on its own).
  virtual void refresh() = 0;

 protected:
  ~HeldEdits() = default;
};

// Commits the open editors of `window` and of every control in it, so that a command never reads a
// half-typed cell. Their edit-ended events fire first.
void commit_open_editors(QWidget* window);

}  // namespace platform
