#pragma once

class QDialog;

// Fixes a dialog laid out by its layout at a width (wider when its captions need more) and at
// the height its layout needs at that width, so that a wrapped sentence takes as many lines as it
// needs. Call it after the texts are set.
void fixDialogToWidth(QDialog* dialog, int width);

// Gives a dialog a title bar with the close box only: no minimise, maximise or help button.
void showCloseBoxOnly(QDialog* dialog);
