#pragma once
// Builders of the single panels and tab pages (internal to this library). Each fills its
// part of g_ui and returns the panel or page widget.

class QDialog;
class QWidget;

QWidget* BuildConnectionPage();
QWidget* BuildParameterPage();
QWidget* BuildGroupHoldPage();
QWidget* BuildTeachPage();
QWidget* BuildRecorderPage();
QWidget* BuildCalibrationPage();
QWidget* BuildAttributesPage();
QWidget* BuildScopePage();
QWidget* BuildOffsetPage();

QWidget* BuildDataPanel(QWidget* parent);
QWidget* BuildGraphPanel(QWidget* parent);
QWidget* BuildTeachPanel1(QWidget* parent);
QWidget* BuildTeachPanel2(QWidget* parent);
QWidget* BuildScopePanel(QWidget* parent);
QWidget* BuildBigDisplayPanel(bool group);
QDialog* BuildPasswordPanel();
