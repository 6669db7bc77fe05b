/*
 * Commits open editors across a window: the window itself first, then each descendant widget that
 * implements HeldEdits, found by dynamic_cast.
 */
#include "platform/ui/held_edits.h"

#include <QWidget>

namespace platform {

void commit_open_editors(QWidget* window) {
  if (!window) return;
  if (auto* self = dynamic_cast<HeldEdits*>(window)) self->commit_open_editor();
  const auto children = window->findChildren<QWidget*>();
  for (QWidget* c : children)
    if (auto* held = dynamic_cast<HeldEdits*>(c)) held->commit_open_editor();
}

}  // namespace platform
