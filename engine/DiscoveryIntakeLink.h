#pragma once
// What the engine asks of the intake of the scanner's own sweep: the replies and silent addresses
// that wait in its holding tables are taken in by the master timer, a batch per tick, and a run
// does not end while any wait. The result side implements it; until it exists nothing waits.

class DiscoveryIntakeLink {
public:
    virtual ~DiscoveryIntakeLink() = default;

    // Rows of the scanner's sweep wait to be taken in.
    virtual bool RowsWaiting() const = 0;
    // Once a second: a reply held in the tables without being marked as waiting gets its mark.
    virtual void MarkHeldReplies() = 0;
    // Takes in waiting rows (all of one table in bulk), turning them into devices and tasks.
    virtual void DiscoveryCheck(bool bulk) = 0;
};

class InertDiscoveryIntake final : public DiscoveryIntakeLink {
public:
    bool RowsWaiting() const override { return false; }
    void MarkHeldReplies() override {}
    void DiscoveryCheck(bool) override {}
};
