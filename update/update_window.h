#pragma once
#include <QWidget>

namespace update {

// The update program's only window: it reports the progress of the update through a status line
// and a progress bar.
class update_window : public QWidget {
  Q_OBJECT
 public:
  explicit update_window(QWidget* parent = nullptr);
};

}  // namespace update
