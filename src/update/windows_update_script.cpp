// The PowerShell script of one Windows Update search through the update agent's COM objects.
#include "update/update_scan.h"

namespace pexlo::update {

std::string windows_update_script(bool online) {
    // Only the flag is put into the script; nothing from outside reaches it.
    std::string script = "[Console]::OutputEncoding = [Text.Encoding]::UTF8; $ErrorActionPreference = 'Stop'; ";
    script += "$session = New-Object -ComObject Microsoft.Update.Session; ";
    script += "$searcher = $session.CreateUpdateSearcher(); ";
    script += online ? "$searcher.Online = $true; " : "$searcher.Online = $false; ";
    script += R"PS($found = $searcher.Search('IsInstalled=0 and IsHidden=0');
$last = '';
try {
    $date = (New-Object -ComObject Microsoft.Update.AutoUpdate).Results.LastSearchSuccessDate;
    if ($date -and $date.Year -gt 2000) {
        $last = [DateTime]::SpecifyKind($date, [DateTimeKind]::Utc).ToLocalTime().ToString('yyyy-MM-dd HH:mm')
    }
} catch { $last = '' };
$updates = @(foreach ($u in $found.Updates) {
    [ordered]@{
        Title = $u.Title;
        Type = [int]$u.Type;
        SizeMB = [math]::Round([double]$u.MaxDownloadSize / 1MB, 1);
        KB = (@($u.KBArticleIDs | ForEach-Object { 'KB' + $_ }) -join ', ');
        Severity = $u.MsrcSeverity;
        Categories = (@($u.Categories | ForEach-Object { $_.Name }) -join ', ')
    }
});
[ordered]@{ LastChecked = $last; Updates = $updates } | ConvertTo-Json -Depth 4 -Compress)PS";
    return script;
}

}  // namespace pexlo::update
