#pragma once
// The popup menus' items by key: import an address list, save the grid as CSV, open the inventory
// export, close the program, show the version. The other items (the Help placeholders, the blank
// title) do nothing.

class ExportService;
class KeyedMenu;
class ScanControl;
class WindowControl;

class MenuCommands {
public:
    struct Links {
        const KeyedMenu& Menu;
        ScanControl& Scans;
        WindowControl& Window;
        ExportService& Exports;
    };
    explicit MenuCommands(Links links) : Link(links) {}

    void Click(int index);

private:
    void ImportIPRanges();
    void About();

    Links Link;
};
