// The client page of the main window: the client list, the quick search and the card.

#include "core/Form1.h"

void TForm1::connectClientPage()
{
}

void TForm1::CancelClientEdit()
{
    CreatePanel->setVisible(false);
    spSkinScrollBox2->setVisible(true);
    spSkinGroupBox1->setEnabled(true);
    spSkinGroupBox2->setEnabled(true);
}
