-- Rows of the demonstration world for the administration dialogs, loaded
-- after the other demo files.

-- Access audit rows: every access type and object and one beyond, every
-- part of the system and one beyond, texts with a comma, a line break and
-- a leading "=".  Two of them on job 20001, all on 12/01/2026 or 12/02/2026.
INSERT INTO SonvOffline.dbo.AccessAudit (VoiceJobId, ViewerLastName, ViewerFirstName, SiteId, UserId, OrvantaSystem, ComputerName, WhenAccessed, Object, Mode, MRN, Visit, OrderId, DocumentId, PatientLastName, PatientFirstName, Worktype, GenericText) VALUES (20001, 'Doe', 'Jane', 'MAIN', 'jdoe', 0, 'WS-01', '12/01/2026 08:00:00', 0, 0, '1000200', 'V-1', 'ORD-1', 501, 'Brown', 'Ann', 3, 'created')
INSERT INTO SonvOffline.dbo.AccessAudit (VoiceJobId, ViewerLastName, ViewerFirstName, SiteId, UserId, OrvantaSystem, ComputerName, WhenAccessed, Object, Mode, MRN, Visit, OrderId, DocumentId, PatientLastName, PatientFirstName, Worktype, GenericText) VALUES (20001, 'Smith', 'Alan', 'MAIN', 'asmith', 1, 'WS-02', '12/01/2026 09:30:00', 1, 1, '1000200', 'V-1', 'ORD-1', 501, 'Brown', 'Ann', 3, 'edited, then saved')
INSERT INTO SonvOffline.dbo.AccessAudit (VoiceJobId, ViewerLastName, ViewerFirstName, SiteId, UserId, OrvantaSystem, ComputerName, WhenAccessed, Object, Mode, MRN, Visit, OrderId, DocumentId, PatientLastName, PatientFirstName, Worktype, GenericText) VALUES (20002, 'Doe', 'Jane', 'EAST', 'jdoe', 2, 'WS-03', '12/01/2026 12:00:00', 2, 2, '1000207', 'V-2', 'ORD-2', 502, 'Green', 'Bob', 4, 'first line
second line')
INSERT INTO SonvOffline.dbo.AccessAudit (VoiceJobId, ViewerLastName, ViewerFirstName, SiteId, UserId, OrvantaSystem, ComputerName, WhenAccessed, Object, Mode, MRN, Visit, OrderId, DocumentId, PatientLastName, PatientFirstName, Worktype, GenericText) VALUES (20002, 'Doe', 'Jane', 'EAST', 'jdoe', 3, 'WS-03', '12/01/2026 18:00:00', 3, 3, '1000207', 'V-2', 'ORD-2', 502, 'Green', 'Bob', 4, '=SUM(A1:A9)')
INSERT INTO SonvOffline.dbo.AccessAudit (VoiceJobId, ViewerLastName, ViewerFirstName, SiteId, UserId, OrvantaSystem, ComputerName, WhenAccessed, Object, Mode, MRN, Visit, OrderId, DocumentId, PatientLastName, PatientFirstName, Worktype, GenericText) VALUES (20003, 'O''Neill', 'Pat', 'WEST', 'oneill', 0, 'WS-04', '12/02/2026 07:15:00', 0, 4, '1000300', 'V-3', 'ORD-3', 503, 'White', 'Cy', 5, '')
INSERT INTO SonvOffline.dbo.AccessAudit (VoiceJobId, ViewerLastName, ViewerFirstName, SiteId, UserId, OrvantaSystem, ComputerName, WhenAccessed, Object, Mode, MRN, Visit, OrderId, DocumentId, PatientLastName, PatientFirstName, Worktype, GenericText) VALUES (20003, 'O''Neill', 'Pat', 'WEST', 'oneill', 0, 'WS-04', '12/02/2026 07:16:00', 1, 5, '1000300', 'V-3', 'ORD-3', 503, 'White', 'Cy', 5, '')
INSERT INTO SonvOffline.dbo.AccessAudit (VoiceJobId, ViewerLastName, ViewerFirstName, SiteId, UserId, OrvantaSystem, ComputerName, WhenAccessed, Object, Mode, MRN, Visit, OrderId, DocumentId, PatientLastName, PatientFirstName, Worktype, GenericText) VALUES (20003, 'O''Neill', 'Pat', 'WEST', 'oneill', 0, 'WS-04', '12/02/2026 07:17:00', 2, 6, '1000300', 'V-3', 'ORD-3', 503, 'White', 'Cy', 5, '')
INSERT INTO SonvOffline.dbo.AccessAudit (VoiceJobId, ViewerLastName, ViewerFirstName, SiteId, UserId, OrvantaSystem, ComputerName, WhenAccessed, Object, Mode, MRN, Visit, OrderId, DocumentId, PatientLastName, PatientFirstName, Worktype, GenericText) VALUES (20004, 'Smith', 'Alan', 'MAIN', 'asmith', 1, 'WS-02', '12/02/2026 10:00:00', 0, 7, '1000400', 'V-4', 'ORD-4', 504, 'Black', 'Di', 6, '')
INSERT INTO SonvOffline.dbo.AccessAudit (VoiceJobId, ViewerLastName, ViewerFirstName, SiteId, UserId, OrvantaSystem, ComputerName, WhenAccessed, Object, Mode, MRN, Visit, OrderId, DocumentId, PatientLastName, PatientFirstName, Worktype, GenericText) VALUES (20004, 'Smith', 'Alan', 'MAIN', 'asmith', 1, 'WS-02', '12/02/2026 11:00:00', 1, 8, '1000400', 'V-4', 'ORD-4', 504, 'Black', 'Di', 6, '')
INSERT INTO SonvOffline.dbo.AccessAudit (VoiceJobId, ViewerLastName, ViewerFirstName, SiteId, UserId, OrvantaSystem, ComputerName, WhenAccessed, Object, Mode, MRN, Visit, OrderId, DocumentId, PatientLastName, PatientFirstName, Worktype, GenericText) VALUES (20004, 'Smith', 'Alan', 'MAIN', 'asmith', 2, 'WS-02', '12/02/2026 12:00:00', 2, 9, '1000400', 'V-4', 'ORD-4', 504, 'Black', 'Di', 6, '')
INSERT INTO SonvOffline.dbo.AccessAudit (VoiceJobId, ViewerLastName, ViewerFirstName, SiteId, UserId, OrvantaSystem, ComputerName, WhenAccessed, Object, Mode, MRN, Visit, OrderId, DocumentId, PatientLastName, PatientFirstName, Worktype, GenericText) VALUES (20005, 'Doe', 'Jane', 'MAIN', 'jdoe', 0, 'WS-01', '12/02/2026 13:00:00', 0, 10, '1000500', 'V-5', 'ORD-5', 505, 'Gray', 'Ed', 7, '')
INSERT INTO SonvOffline.dbo.AccessAudit (VoiceJobId, ViewerLastName, ViewerFirstName, SiteId, UserId, OrvantaSystem, ComputerName, WhenAccessed, Object, Mode, MRN, Visit, OrderId, DocumentId, PatientLastName, PatientFirstName, Worktype, GenericText) VALUES (20005, 'Doe', 'Jane', 'MAIN', 'jdoe', 0, 'WS-01', '12/02/2026 23:30:00', 0, 11, '1000500', 'V-5', 'ORD-5', 505, 'Gray', 'Ed', 7, '')
GO

-- The skipped-job events' text patterns (one hostile, asking for more texts
-- than an entry has and for printf's writing and reading conversions) and
-- skipped-job entries of both events: jobs 22900 and 22901 of site 1, 22902
-- of site 3, 22903 of site 4, and job 999999 that is not on line.
INSERT INTO SonvAudit.dbo.AuditFramework (Event, Severity, FormatString, IsAJobHistoryEvent) VALUES (203013, 0, 'Job skipped by %s: %s (100%%)', 1)
INSERT INTO SonvAudit.dbo.AuditFramework (Event, Severity, FormatString, IsAJobHistoryEvent) VALUES (203040, 0, '%s%s%s%s%s%s%s%n%x', 1)
GO
INSERT INTO SonvAudit.dbo.AuditEntries (Date, Event, Application, Who, System, NumberOfStrings, String1, String2, String3, String4, String5, String6, JobId) VALUES ('12/03/2026 08:00:00', 203013, 'Quillet', 'jdoe', 'WS-01', 2, 'jdoe', 'no audio', '', '', '', '', 22900)
INSERT INTO SonvAudit.dbo.AuditEntries (Date, Event, Application, Who, System, NumberOfStrings, String1, String2, String3, String4, String5, String6, JobId) VALUES ('12/03/2026 09:00:00', 203040, 'Quillet', 'jdoe', 'WS-01', 6, 'a', 'b', 'c', 'd', 'e', 'f', 22901)
INSERT INTO SonvAudit.dbo.AuditEntries (Date, Event, Application, Who, System, NumberOfStrings, String1, String2, String3, String4, String5, String6, JobId) VALUES ('12/03/2026 10:00:00', 203013, 'Quillet', 'asmith', 'WS-02', 2, 'asmith', 'left, for later', '', '', '', '', 22902)
INSERT INTO SonvAudit.dbo.AuditEntries (Date, Event, Application, Who, System, NumberOfStrings, String1, String2, String3, String4, String5, String6, JobId) VALUES ('12/03/2026 11:00:00', 203040, 'Quillet', 'asmith', 'WS-02', 1, '%s%n', '', '', '', '', '', 22903)
INSERT INTO SonvAudit.dbo.AuditEntries (Date, Event, Application, Who, System, NumberOfStrings, String1, String2, String3, String4, String5, String6, JobId) VALUES ('12/03/2026 12:00:00', 203013, 'Quillet', 'jdoe', 'WS-01', 2, 'jdoe', 'gone', '', '', '', '', 999999)
GO

-- Review accesses of jobs 22950 and 22951: the default site, sites that
-- exist and site 99 that does not; user ids right-aligned in 25
-- characters and as typed.
INSERT INTO SonvOnline.dbo.ReviewAccesses (JobId, Site, Id, Date) VALUES (22950, 0, '                     jdoe', '12/04/2026 08:00:00')
INSERT INTO SonvOnline.dbo.ReviewAccesses (JobId, Site, Id, Date) VALUES (22950, 1, 'jdoe', '12/04/2026 09:00:00')
INSERT INTO SonvOnline.dbo.ReviewAccesses (JobId, Site, Id, Date) VALUES (22950, 4, '                   oneill', '12/04/2026 10:00:00')
INSERT INTO SonvOnline.dbo.ReviewAccesses (JobId, Site, Id, Date) VALUES (22950, 99, '                   asmith', '12/04/2026 11:00:00')
INSERT INTO SonvOnline.dbo.ReviewAccesses (JobId, Site, Id, Date) VALUES (22951, 3, '                     jdoe', '12/04/2026 12:00:00')
GO

-- The DJT validation queue: two sending systems (the first two System rows)
-- and one job transfer script; source job 7001 from both systems, a row of
-- a system and a script that no longer exist, a row already validated
-- (Status 1), and rows of sites 1, 3 and 4.
INSERT INTO SonvSystemConfig.dbo.System (Name, Channels, LogicalBoards, DJTModemChannels, DJTNetworkChannels, Type, MSIChannels, MSIBoards, RhetorexVPChannels, T1E1Boards, T1E1Channels) VALUES ('North DJT', 0, 0, 0, 2, 0, 0, 0, 0, 0, 0)
INSERT INTO SonvSystemConfig.dbo.System (Name, Channels, LogicalBoards, DJTModemChannels, DJTNetworkChannels, Type, MSIChannels, MSIBoards, RhetorexVPChannels, T1E1Boards, T1E1Channels) VALUES ('South DJT', 0, 0, 0, 2, 0, 0, 0, 0, 0, 0)
INSERT INTO SonvUserConfig.dbo.JobTransfer (Name, Type, Phone, AnswerDelay, LogonString, IdFieldString, RecordString, LogonDelay, IdFieldDelay, RecordDelay, OnMaxRecord, Unused1, NextJobString, JobsSessionTotal, JobsSessionWhat, HandshakeTimeout, HandshakeRetries, HandshakeResetRetries, JobsPerTape, SecondsPerTape, TapeChangeString, RedialDelay, RedialRetries, DisconnectString, ExternalLeechFilename, LineNeeds, MarkTransMask, UseSystemPointer, UseSystemChannel, LeechField1, LeechField2, LeechField3, LeechField4, LeechField5, LeechField6, VoiceUserBioPointer, Unused2, Transcode, LogonResponseTones, IdResponseTones, RecordResponseTones, NextJobResponseTones, DJTConnectionRequirements, DJTRASConnectionName, DJTBlockSize, DJTBlockDelay, TargetDJTNetworkAddress, TargetDJTProtocol, Unused3, TargetDJTAccountId, TargetDJTOSLogin, TargetDJTOSPassword, TargetDJTOSDomain, DJTAutoStatusUpdates, DJTStayConnectedForHowMany, DJTStayConnectedForWhat, DJTStayConnectedForever, FieldMap1, FieldMap2, FieldMap3, FieldMap4, FieldMap5, FieldMap6, FieldStatic1, FieldStatic2, FieldStatic3, FieldStatic4, FieldStatic5, FieldStatic6, MaintainOriginalTargetTime, HeaderSilenceTimeout, HeaderPlayTimeout, OverwriteSourceDateClosed, TargetDJTAccountSiteString, P_Site, UserTypeToSync) VALUES ('Nightly transfer', 0, '', 0, '', '', '', 0, 0, 0, 0, 0, '', 0, 0, 0, 0, 0, 0, 0, '', 0, 0, '', '', 0, 0, 0, 0, '', '', '', '', '', '', 0, 0, 0, '', '', '', '', 0, '', 0, 0, '', 0, 0, '', '', '', '', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '', '', '', '', '', '', 0, 0, 0, 0, '', 0, 0)
GO
INSERT INTO SonvUserConfig.dbo.DJTValidation (SourceJobId, JobTransferRecordPointer, SystemPointer, TargetJobId, P_Site, Status) VALUES (7001, 1, 1, 22960, 1, 0)
INSERT INTO SonvUserConfig.dbo.DJTValidation (SourceJobId, JobTransferRecordPointer, SystemPointer, TargetJobId, P_Site, Status) VALUES (7001, 1, 2, 22961, 1, 0)
INSERT INTO SonvUserConfig.dbo.DJTValidation (SourceJobId, JobTransferRecordPointer, SystemPointer, TargetJobId, P_Site, Status) VALUES (7002, 77, 88, 22962, 3, 0)
INSERT INTO SonvUserConfig.dbo.DJTValidation (SourceJobId, JobTransferRecordPointer, SystemPointer, TargetJobId, P_Site, Status) VALUES (7003, 1, 1, 22963, 4, 0)
INSERT INTO SonvUserConfig.dbo.DJTValidation (SourceJobId, JobTransferRecordPointer, SystemPointer, TargetJobId, P_Site, Status) VALUES (7004, 1, 1, 22964, 1, 1)
GO
