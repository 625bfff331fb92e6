#pragma once

// The program's text box. To assistive technology it is Qt's own editable text, but for its
// attributes: the whole text is one run. Qt's own interface gives every offset an empty run,
// and a screen reader that reads a box run by run (orca) then leaves out its last character.

#include <QLineEdit>

class CasellaTesto : public QLineEdit {
    Q_OBJECT

public:
    explicit CasellaTesto(QWidget* parent = nullptr);
};
