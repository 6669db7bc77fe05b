#pragma once
#include <QWidget>

#include "common/database.h"

namespace legacy_import {

// The importer's working window: its button runs the whole import of the previous version's data.
class import_window : public QWidget {
  Q_OBJECT
 public:
  explicit import_window(QWidget* parent = nullptr);

 private:
  common::DatabasePair database_{common::Program::migrel};
};

}  // namespace legacy_import
