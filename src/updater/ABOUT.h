#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLabel;

// The about box: program icon, name, version and what the tool is for.
class TAboutBox : public QDialog {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* Comments = nullptr;
    QDialogButtonBox* OKButton = nullptr;
};

extern TAboutBox* AboutBox;
