#pragma once
// Page 0 of the main tab control: protocol and link settings, the connection buttons and the
// connection log.

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

struct ConnectionPageUi {
    QComboBox* protocol = nullptr;      // 0 RS232, 1 TCP/IP
    QSpinBox* comPort = nullptr;        // COM port number
    QComboBox* serialDevice = nullptr;  // editable: a serial device path typed or picked
    QComboBox* baudRate = nullptr;      // index 0..4
    QComboBox* ipAddress = nullptr;     // history combo box
    QLineEdit* portNumber = nullptr;    // up to 31 characters
    QPushButton* tryConnect = nullptr;
    QPushButton* accept = nullptr;
    QPushButton* changeBaud = nullptr;
    QPushButton* genHwFile = nullptr;
    QLineEdit* sensorId = nullptr;  // sensor identification, up to 99 chars
    QPlainTextEdit* log = nullptr;  // connection log
};
