#pragma once
// The one-time upgrades of the packer list, run once after loading the
// configuration:
//  - a packer "PKZip" whose pack command reads "pkzip a" gets "pkzip";
//  - when the "Updates" marker "Standard Packers" is not set, the five
//    standard packers ARJ, LHArc, PKZip, PKArc and RAR are appended (none
//    whose name is taken);
//  - otherwise ARJ, LHArc and RAR get their built-in unpacker when their
//    marker ("Integrated UnARJ", "Integrated UnLHA", "Integrated UnRAR") is
//    not set, the packer being appended with its defaults when missing. The
//    built-in unpackers need no confirmation here: they are safe by design.
// Afterwards every packer marker is set in the store ("Standard Packers",
// "Integrated UnZIP", "Integrated UnARJ", "Integrated UnLHA",
// "Integrated UnRAR", "Integrated Packers"), so saving the store records
// that the upgrades ran.
class TPckList;
class TWinRegistry;

void ApplyPackerUpgrades(TPckList& packers, TWinRegistry& store);
