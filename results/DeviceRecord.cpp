/*
 * Turns the scanner's keyed collection of variants into the typed DeviceRecord. KeyReader wraps
 * the collection together with the record's Unread list. Each typed getter first looks up the key,
 * noting a missing one, then tries to convert it, noting a failed conversion, and returns the
 * field's neutral value in either case. Read calls the getters one field at a time, so Unread
 * lists problem keys in the order they are read below.
 */
#include "results/DeviceRecord.h"

#include "core/Conversions.h"

namespace {

// Reads keys of one record, noting every key it had to give a neutral value.
class KeyReader {
public:
    KeyReader(const KeyedCollection& record, QStringList& unread) : Record(record), Unread(unread) {}

    // A lookup that notes nothing, for the keys that may be absent and for marker keys.
    std::optional<Value> Raw(const QString& key) const { return Record.Item(key); }

    // No conversion is attempted, so only a missing key is noted, and it reads as an Empty Value.
    Value AsDelivered(const QString& key)
    {
        std::optional<Value> v = Record.Item(key);
        if (!v) {
            Unread << key;
            return Value();
        }
        return *std::move(v);
    }

    QString Text(const QString& key)
    {
        const std::optional<Value> v = Present(key);
        // Present has already noted the missing key, so returning here keeps each key to one entry
        // in Unread.
        if (!v)
            return {};
        std::optional<QString> text = v->TryText();
        if (!text)
            Unread << key;
        return text.value_or(QString());
    }

    // The text of the value read by the leading-number rule, then rounded half to even.
    std::int32_t Number(const QString& key)
    {
        const std::optional<Value> v = Present(key);
        if (!v)
            return 0;
        const std::optional<QString> text = v->TryText();
        // A text for which ToInt32 gives no value is noted and reads 0, the same as a value with
        // no text at all.
        const std::optional<std::int32_t> n = text ? Conv::ToInt32(Conv::Val(*text)) : std::nullopt;
        if (!n)
            Unread << key;
        return n.value_or(0);
    }

    double Real(const QString& key)
    {
        const std::optional<Value> v = Present(key);
        if (!v)
            return 0;
        const std::optional<QString> text = v->TryText();
        if (!text)
            Unread << key;
        // Only a value with no text is noted. Whatever text there is goes through Val, which
        // returns a number for any text.
        return text ? Conv::Val(*text) : 0.0;
    }

    bool Flag(const QString& key)
    {
        const std::optional<Value> v = Present(key);
        if (!v)
            return false;
        // A value TryBool cannot read as a Boolean is noted and reads False.
        const std::optional<bool> b = v->TryBool();
        if (!b)
            Unread << key;
        return b.value_or(false);
    }

    OleDate Date(const QString& key)
    {
        const std::optional<Value> v = Present(key);
        if (!v)
            return OleDate();
        const std::optional<OleDate> d = v->TryDate();
        if (!d)
            Unread << key;
        return d.value_or(OleDate());
    }

    // The elements of an array as texts; an element without text reads as the empty text.
    QStringList TextArray(const QString& key)
    {
        const std::optional<Value> v = Present(key);
        if (!v)
            return {};
        const ValueArray* a = v->Array();
        // An array that was never dimensioned is noted and reads as an empty list, just like a
        // non-array.
        if (!a || !a->Dimensioned) {
            Unread << key;
            return {};
        }
        QStringList texts;
        texts.reserve(static_cast<qsizetype>(a->Items.size()));
        for (const Value& item : a->Items)
            texts << item.ToText();
        return texts;
    }

private:
    // The single place where a missing key is noted for the typed getters.
    std::optional<Value> Present(const QString& key)
    {
        std::optional<Value> v = Record.Item(key);
        if (!v)
            Unread << key;
        return v;
    }

    const KeyedCollection& Record;
    QStringList& Unread;
};

} // namespace

DeviceRecord DeviceRecord::Read(const KeyedCollection& record)
{
    DeviceRecord d;
    // The reader appends straight to the record's own Unread, so no list has to be merged
    // afterwards.
    KeyReader r(record, d.Unread);
    // The key strings must match the scanner's spelling exactly, odd ones included ("1stFoundBy",
    // "2ndaryType", "ADMIN$", "OSEditon").
    const auto k = [](const char* key) { return QString::fromLatin1(key); };

    // Read without noting, and converted with ToText, so a UniqueKey of any kind becomes text and
    // only absence leaves it unset.
    if (const std::optional<Value> v = r.Raw(k("UniqueKey")))
        d.UniqueKey = v->ToText();
    d.IsAPhantom = r.Flag(k("IsAPhantom"));
    d.Brand = r.Text(k("Brand"));
    d.OSAlias = r.Text(k("OSAlias"));
    d.LongOS = r.Text(k("LongOS"));
    d.DeviceType = r.Text(k("DeviceType"));
    d.OSEditon = r.Text(k("OSEditon"));
    d.ServPack = r.Number(k("ServPack"));
    d.OSBits = r.Number(k("OSBits"));
    d.DevTypeAcc = r.Number(k("DevTypeAcc"));
    d.VMTypeOut = r.Text(k("VMTypeOut"));
    d.IsWinPC = r.Flag(k("IsWinPC"));
    d.OSGeneral = r.AsDelivered(k("OSGeneral"));
    d.OSString = r.AsDelivered(k("OSString"));
    d.OSBuild = r.AsDelivered(k("OSBuild"));
    d.Comment = r.AsDelivered(k("Comment"));
    d.OSType = r.AsDelivered(k("OSType"));
    d.Conn = r.AsDelivered(k("Conn"));
    d.ADMIN = r.AsDelivered(k("ADMIN$"));
    // Kept as an optional: its absence is expected and not noted.
    d.WMIError = r.Raw(k("WMIError"));
    // SNMPoid is read only when the marker is present, and then a missing SNMPoid is noted.
    // Without the marker, neither key is noted.
    if (r.Raw(k("NBSNMPOID")))
        d.SNMPoid = r.AsDelivered(k("SNMPoid"));

    d.FoundMaybe = r.Flag(k("FoundMaybe"));
    // Read through the leading-number rule, so a TTL delivered as text becomes a number, and a
    // missing one becomes 0.
    d.coPingTTL = r.Number(k("coPingTTL"));
    d.FirstFoundBy = r.Text(k("1stFoundBy"));
    d.ScanEase = r.AsDelivered(k("ScanEase"));
    d.FoundBy = r.AsDelivered(k("FoundBy"));
    d.MAC = r.AsDelivered(k("MAC"));
    d.MACVendor = r.AsDelivered(k("MACVendor"));
    // A missing or unreadable MAC date gives the zero date, which AgeHintOf treats as having no
    // date at all.
    d.MACDate = r.Date(k("MACDate"));
    d.EstDateMadeAcc = r.Text(k("EstDateMadeAcc"));

    d.SecondaryType = r.Text(k("2ndaryType"));
    d.DeviceGenType = r.AsDelivered(k("DeviceGenType"));
    d.IsFirewalled = r.Flag(k("IsFirewalled"));
    d.RevDNS = r.AsDelivered(k("RevDNS"));
    d.NewRevDNSStat = r.AsDelivered(k("NewRevDNSStat"));
    d.NBGroup = r.Text(k("NBGroup"));
    d.NBIsDomain = r.Flag(k("NBIsDomain"));
    d.FQDN = r.AsDelivered(k("FQDN"));
    d.SQLInfo = r.AsDelivered(k("SQLInfo"));
    d.Mfg = r.AsDelivered(k("Mfg"));
    d.Chassis = r.AsDelivered(k("Chassis"));
    d.UserName = r.AsDelivered(k("UserName"));
    d.Model = r.AsDelivered(k("Model"));
    d.UUID = r.AsDelivered(k("UUID"));
    d.Serial = r.AsDelivered(k("Serial"));
    d.BehindRouter = r.AsDelivered(k("BehindRouter"));
    d.FirstRouterIP = r.AsDelivered(k("FirstRouterIP"));
    d.TraceRtOk = r.AsDelivered(k("TraceRtOk"));
    d.TraceRtMS = r.AsDelivered(k("TraceRtMS"));
    d.TraceRtRetries = r.AsDelivered(k("TraceRtRetries"));
    // The scanner's key is "Clock", read into DeviceClock.
    d.DeviceClock = r.Date(k("Clock"));
    d.ClockDiff = r.AsDelivered(k("ClockDiff"));
    d.BootDate = r.AsDelivered(k("BootDate"));
    d.Uptime = r.AsDelivered(k("Uptime"));
    d.Timezone = r.AsDelivered(k("Timezone"));
    d.sAssetName = r.AsDelivered(k("sAssetName"));
    d.AssetNameSrc = r.AsDelivered(k("AssetNameSrc"));
    d.BootUUID = r.AsDelivered(k("BootUUID"));
    d.NBMach = r.Text(k("NBMach"));
    d.NetBIOSStat = r.AsDelivered(k("NetBIOSStat"));
    d.HTTPServ = r.AsDelivered(k("HTTPServ"));
    d.OpenPorts = r.AsDelivered(k("OpenPorts"));
    d.TCPRenews = r.AsDelivered(k("TCPRenews"));
    d.AccessBy = r.AsDelivered(k("AccessBy"));
    // ShrConnTime and ShrGBTotal keep fractions, unlike the Number fields, which are rounded to
    // integers.
    d.ShrConnTime = r.Real(k("ShrConnTime"));
    d.ShrGBTotal = r.Real(k("ShrGBTotal"));
    d.MiscNote = r.AsDelivered(k("MiscNote"));
    d.SpeedTest = r.AsDelivered(k("SpeedTest"));
    d.IPs = r.TextArray(k("IPs"));
    d.DoneStat = r.AsDelivered(k("DoneStat"));
    // Aborted is read last, and the record is returned whatever Unread holds. Callers decide
    // whether the noted keys matter.
    d.Aborted = r.Flag(k("Aborted"));
    return d;
}
