#include "Wiring.h"

#include "AppState.h"
#include "BusyCursor.h"
#include "Calib.h"
#include "Connection.h"
#include "Link.h"
#include "Live.h"
#include "PanelSettings.h"
#include "Panels.h"
#include "ParameterControls.h"
#include "StatsWindow.h"
#include "TableAttributes.h"
#include "UnsentWork.h"
#include "WindowHistory.h"

void WireSubsystems(Link& link) {
    g_app.link = &link;
    SetLinkBusySink(link, &ShowBusyCursor);
    g_graphActions.plotTaughtRegions = &PlotTaughtRegions;
    g_graphActions.refreshGraphs = &RefreshGraphs;
    g_graphActions.applyCoordinateChartRanges = &ApplyCoordinateChartRanges;
    g_graphActions.showOverlaps = &ShowTaughtOverlaps;
    g_rowColorLookup = &RowColourLookup;
    // GO's and the recordings' frames go to the history (once the program's start opened it).
    // The window holds one list of parties; wiring it again starts the list afresh.
    if (g_ui.mainp) {
        FrameParties* parties = WindowFrameParties();
        if (!parties) parties = new FrameParties(g_ui.mainp);
        parties->frameRead = {&KeepFrameInHistory};
        parties->ended = {&EndRunInHistory};
        // GO's frames to the statistics window, while it is open.
        parties->goFrame = {&FollowGoFrame};
    }

    // The window reads the parameters once the sensor has identified itself.
    g_connectionActions.afterIdentification = &GetParameters;
    g_connectionActions.savePanelSettings = [] { SavePanelSettings(g_app.link->settings); };
    g_connectionActions.generateHardwareFile = &GenerateHardwareFile;
    // TRY TO CONNECT asks before it reads the sensor over changes not yet sent; the operator
    // may connect and keep them.
    g_connectionActions.mayReadOverShownWork = [] {
        switch (AskBeforeReadingOverUnsentWork(ReadOverWork::Connect)) {
            case UnsentWorkChoice::Discard:
                return ConnectChoice::ReadParameters;
            case UnsentWorkChoice::Keep:
                return ConnectChoice::KeepShown;
            case UnsentWorkChoice::Cancel:
                break;
        }
        return ConnectChoice::StayDisconnected;
    };
}
