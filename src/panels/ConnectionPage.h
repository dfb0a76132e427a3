#pragma once
// Page 0 of the main tab control: protocol and link settings, the connection buttons and the
// connection log.

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

struct ConnectionPageUi {
    QComboBox* protocol = nullptr;      // `CBF_EditCommunicationProtocol`: 0 RS232, 1 TCP/IP
    QSpinBox* comPort = nullptr;        // `CBF_EditSelectComPort`: COM port number
    QComboBox* serialDevice = nullptr;  // editable: a serial device path typed or picked
    QComboBox* baudRate = nullptr;      // `CBF_EditSelectBaudrate`: index 0..4
    QComboBox* ipAddress = nullptr;     // `CBF_StringIpAdress`: history combo box
    QLineEdit* portNumber = nullptr;    // `CBF_StringPortNumber`: up to 31 characters
    QPushButton* tryConnect = nullptr;  // `CBF_ButtonTryToConnect`
    QPushButton* accept = nullptr;      // `CBF_ButtonAccept`
    QPushButton* changeBaud = nullptr;  // `CBF_ButtonChangeBaudrate`
    QPushButton* genHwFile = nullptr;   // `CBF_ButtonGenHwInfoFile`
    QLineEdit* sensorId = nullptr;      // `CBF_EditID`: sensor identification, up to 99 chars
    QPlainTextEdit* log = nullptr;      // connection log
};
